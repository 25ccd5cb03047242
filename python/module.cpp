// The Python module zonal: the core over numpy arrays. Each binding file adds a concern's
// functions; this one the module, its version and errors.
#include "bindings.h"
#include "coding/jpeg_file.h"
#include "isa/isa.h"
#include "picture/error.h"

PYBIND11_MODULE(zonal, m) {
  namespace py = pybind11;
  m.doc() = R"(Zonal: block-transform picture coding by zonal coding, over numpy arrays.

The same core as the window and zonal-cli: every picture, figure and table equals zonal-cli's
for the same input. Pictures are 2-D uint8 arrays of grey levels (zonal.read gives one);
tables are numpy structured arrays whose fields are zonal-cli's header words. Every function
releases the GIL while it works.)";
  m.attr("__version__") = ZONAL_VERSION;
  m.def(
      "isa", [] { return std::string(zonal::IsaName(zonal::IsaInUse())); },
      R"(The instruction set the kernels use: "avx512", "avx2" or "baseline" (ZONAL_ISA may
lower it). The results are the same bits on every one.)");

  // A file Zonal cannot read: the window's message.
  py::register_exception<zonal::ZonalError>(m, "Error", PyExc_OSError);
  m.attr("Error").attr("__doc__") =
      "A picture file Zonal cannot read (an OSError), with the window's message.";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const zonal::JpegCodingError& e) {
      PyErr_SetString(PyExc_RuntimeError, (std::string("libjpeg-turbo: ") + e.what()).c_str());
    }
  });

  zonal::python::AddPictures(m);
  zonal::python::AddMethods(m);
  zonal::python::AddBases(m);
  zonal::python::AddCoding(m);
}
