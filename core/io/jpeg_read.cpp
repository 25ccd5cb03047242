#include "io/jpeg_read.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "picture/error.h"

namespace zonal {

namespace {

// libjpeg writes R, G, B and a filler byte per pixel straight into the picture's rows, which on a
// little-endian machine is the colour 0x..BBGGRR.
static_assert(std::endian::native == std::endian::little);

// The most memory libjpeg may take for its own buffers (a progressive file's coefficients for a
// picture of kMaxPixels in four components fit).
constexpr long kMaxLibraryMemory = 384L << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

// What the libjpeg callbacks share with DecodeJpeg. Held outside every jump.
struct JpegJob {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr manager{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};

  const ByteSource* source = nullptr;
  std::uint64_t offset = 0;  // where the next read from the source starts
  bool inHeader = true;      // still before the first scan's data
  bool ended = false;        // the data ended before libjpeg was done with it
  bool tooManyScans = false;
  std::exception_ptr readFailure;  // what the source threw, when it did
  char message[JMSG_LENGTH_MAX] = {};
  int code = 0;      // libjpeg's message code for the error
  int argument = 0;  // its first number

  std::size_t exifLength = 0;  // bytes of the first EXIF block (0: none)
  std::uint8_t exif[65536];
  std::uint8_t buffer[kReadChunk];
};

JpegJob* JobOf(j_common_ptr cinfo) {
  return static_cast<JpegJob*>(cinfo->client_data);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  (*cinfo->err->format_message)(cinfo, job->message);
  job->code = cinfo->err->msg_code;
  job->argument = cinfo->err->msg_parm.i[0];
  std::longjmp(job->jump, 1);
}

// Warnings (corrupt data the library gets past) are not shown.
void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  if (job->cinfo.input_scan_number > kMaxJpegScans) {
    job->tooManyScans = true;
    std::longjmp(job->jump, 1);
  }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  std::size_t got = 0;
  bool failed = false;
  try {
    got = job->source->readAt(job->offset, reinterpret_cast<std::byte*>(job->buffer), kReadChunk);
  } catch (...) {
    job->readFailure = std::current_exception();
    failed = true;
  }
  // The jump happens only once the handler above has finished.
  if (failed) std::longjmp(job->jump, 1);
  job->offset += got;
  if (got == 0) {
    job->ended = true;
    if (job->inHeader) std::longjmp(job->jump, 1);
    // Past the headers, the library finishes the picture on a made-up end-of-image marker.
    job->buffer[0] = 0xFF;
    job->buffer[1] = JPEG_EOI;
    got = 2;
  }
  job->manager.next_input_byte = job->buffer;
  job->manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  const auto n = static_cast<std::uint64_t>(count);
  if (n <= job->manager.bytes_in_buffer) {
    job->manager.next_input_byte += n;
    job->manager.bytes_in_buffer -= n;
    return;
  }
  const std::uint64_t beyond = n - job->manager.bytes_in_buffer;
  const std::uint64_t size = job->source->size();
  job->offset = beyond > size - std::min(job->offset, size) ? size : job->offset + beyond;
  job->manager.bytes_in_buffer = 0;
}

std::uint8_t NextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// APP1 markers: the first EXIF block is kept (for its orientation), every other one skipped. At
// most one marker's worth of memory, whatever the file holds.
boolean ReadApp1(j_decompress_ptr cinfo) {
  JpegJob* job = JobOf(reinterpret_cast<j_common_ptr>(cinfo));
  const int high = NextByte(cinfo);
  const long length = ((high << 8) | NextByte(cinfo)) - 2L;
  if (length < 0) ERREXIT(cinfo, JERR_BAD_LENGTH);
  if (job->exifLength != 0 || length < 6) {
    SkipInput(cinfo, length);
    return TRUE;
  }
  std::size_t done = 0;
  const auto total = static_cast<std::size_t>(length);
  while (done < total) {
    if (cinfo->src->bytes_in_buffer == 0) (*cinfo->src->fill_input_buffer)(cinfo);
    const std::size_t n = std::min(total - done, cinfo->src->bytes_in_buffer);
    std::memcpy(job->exif + done, cinfo->src->next_input_byte, n);
    cinfo->src->next_input_byte += n;
    cinfo->src->bytes_in_buffer -= n;
    done += n;
  }
  if (std::memcmp(job->exif, "Exif\0\0", 6) == 0) job->exifLength = total;
  return TRUE;
}

// The steps below each run under setjmp and own no C++ objects: a libjpeg error jumps back to
// the step's start, which reports failure; the caller reads the reason from the job.

bool Create(JpegJob* job) {
  job->cinfo.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = OnError;
  job->errors.emit_message = OnMessage;
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  return true;
}

bool ReadHeader(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
  job->manager.init_source = InitSource;
  job->manager.fill_input_buffer = FillInput;
  job->manager.skip_input_data = SkipInput;
  job->manager.resync_to_restart = jpeg_resync_to_restart;
  job->manager.term_source = TermSource;
  cinfo->src = &job->manager;
  job->progress.progress_monitor = OnProgress;
  cinfo->progress = &job->progress;
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, ReadApp1);
  jpeg_read_header(cinfo, TRUE);
  return true;
}

bool Start(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  return true;
}

// CMYK as Adobe applications write it (each value inverted) or as stored, to a colour; in place.
void CmykRowToColours(std::uint8_t* bytes, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, bytes += 4) {
    std::uint32_t c = bytes[0], m = bytes[1], y = bytes[2], k = bytes[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now each holds how much light passes: red = (1 − C)(1 − K), rounded to nearest.
    const TColor colour = MakeColor(static_cast<std::uint8_t>((c * k + 127) / 255),
                                    static_cast<std::uint8_t>((m * k + 127) / 255),
                                    static_cast<std::uint8_t>((y * k + 127) / 255));
    std::memcpy(bytes, &colour, 4);
  }
}

// Decodes rows into `pixels` (`stride` bytes apart) until `until` rows are done, in the same
// calls to the library whatever `until` is (at most 16 rows each, from where the last one ended),
// so that a picture read a band at a time gets exactly the rows of one read at once. Sets
// *lostFrom to the first row that may hold made-up data when the stream ran out while rows were
// being decoded (`endedBefore`: it had run out already when decoding began), and then stops.
bool ReadRows(JpegJob* job, std::uint8_t* pixels, std::size_t stride, bool cmyk, bool inverted,
              bool endedBefore, JDIMENSION until, JDIMENSION* lostFrom) {
  if (setjmp(job->jump)) return false;
  j_decompress_ptr cinfo = &job->cinfo;
  while (cinfo->output_scanline < until) {
    const JDIMENSION first = cinfo->output_scanline;
    JSAMPROW rows[16];
    const JDIMENSION want = std::min<JDIMENSION>(16, cinfo->output_height - first);
    for (JDIMENSION i = 0; i < want; ++i) rows[i] = pixels + (first + i) * stride;
    const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, want);
    if (job->ended && !endedBefore) {
      *lostFrom = first;
      return true;
    }
    for (JDIMENSION i = 0; i < got; ++i) {
      if (cmyk) {
        CmykRowToColours(rows[i], cinfo->output_width, inverted);
      } else {
        auto* colours = reinterpret_cast<TColor*>(rows[i]);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) colours[x] &= 0x00FFFFFFu;
      }
    }
  }
  return true;
}

struct JpegGuard {
  JpegJob* job = nullptr;
  bool created = false;
  ~JpegGuard() {
    if (created) jpeg_destroy_decompress(&job->cinfo);
  }
};

[[noreturn]] void Refuse(const JpegJob& job) {
  if (job.readFailure) std::rethrow_exception(job.readFailure);
  // The data ran out and the library then tripped over the made-up end: the file ends inside
  // the headers of a later scan.
  if (job.ended) throw StreamReadError();
  if (job.code == JERR_IMAGE_TOO_BIG &&
      std::uint64_t{job.cinfo.image_width} * job.cinfo.image_height >
          static_cast<std::uint64_t>(kMaxPixels)) {
    throw SystemError(ENOMEM);
  }
  if (job.tooManyScans) {
    throw ZonalError(ErrorKind::kUnsupported, "JPEG image is not supported: more than " +
                                                  std::to_string(kMaxJpegScans) + " scans");
  }
  if (job.code == JERR_BAD_PRECISION) {
    throw ZonalError(ErrorKind::kUnsupported,
                     "JPEG image is not supported: " + std::to_string(job.argument) +
                         "-bit samples (only 8-bit JPEG is read)");
  }
  if (job.code == JERR_SOF_UNSUPPORTED && (job.argument & 3) == 3) {
    throw ZonalError(ErrorKind::kUnsupported, "JPEG image is not supported: lossless JPEG");
  }
  if (job.code == JERR_SOF_UNSUPPORTED || job.code == JERR_IMAGE_TOO_BIG) {
    throw ZonalError(ErrorKind::kUnsupported,
                     std::string("JPEG image is not supported: ") + job.message);
  }
  throw ZonalError(ErrorKind::kMalformed, std::string("JPEG image is not valid: ") + job.message);
}

std::uint32_t Read16(const std::uint8_t* p, bool motorola) {
  return motorola ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

std::uint32_t Read32(const std::uint8_t* p, bool motorola) {
  return motorola ? (Read16(p, true) << 16) | Read16(p + 2, true)
                  : (Read16(p + 2, false) << 16) | Read16(p, false);
}

// The orientation tag (0x0112) of the first image directory of an EXIF block, 1 when there is
// none or it is out of range. Every offset is checked against the block.
int ExifOrientation(std::span<const std::uint8_t> exif) {
  if (exif.size() < 6 + 8) return 1;
  const std::span<const std::uint8_t> tiff = exif.subspan(6);
  const std::uint64_t size = tiff.size();
  bool motorola;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    motorola = true;
  } else if (tiff[0] == 'I' && tiff[1] == 'I') {
    motorola = false;
  } else {
    return 1;
  }
  if (Read16(&tiff[2], motorola) != 42) return 1;
  const std::uint64_t directory = Read32(&tiff[4], motorola);
  if (directory + 2 > size) return 1;
  const std::uint64_t entries = Read16(&tiff[directory], motorola);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + 12 * i;
    if (entry + 12 > size) return 1;
    if (Read16(&tiff[entry], motorola) != 0x0112) continue;
    const std::uint32_t type = Read16(&tiff[entry + 2], motorola);
    const std::uint32_t count = Read32(&tiff[entry + 4], motorola);
    if (type != 3 || count < 1) return 1;  // a SHORT, held in the entry itself
    const std::uint32_t value = Read16(&tiff[entry + 8], motorola);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

// The picture as it is meant to be seen, for EXIF orientations 2–8.
Picture Orient(const Picture& in, int orientation) {
  const int w = in.width();
  const int h = in.height();
  const bool swaps = orientation >= 5;
  Picture out(swaps ? h : w, swaps ? w : h, kBlack);
  for (int y = 0; y < out.height(); ++y) {
    TColor* row = out.row(y);
    for (int x = 0; x < out.width(); ++x) {
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;  // mirrored left to right
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;  // turned half round
        case 4:
          sy = h - 1 - y;
          break;  // mirrored top to bottom
        case 5:
          sx = y;
          sy = x;
          break;  // mirrored along the main diagonal
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;  // to be turned a quarter clockwise
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;  // mirrored along the other diagonal
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;  // to be turned a quarter anticlockwise
        default:
          break;
      }
      row[x] = in.row(sy)[sx];
    }
  }
  return out;
}

}  // namespace

bool HasJpegSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The decoder's state between bands of rows. Declared in the header as JpegRowReader's.
struct JpegRowReader::State {
  std::unique_ptr<JpegJob> job = std::make_unique<JpegJob>();
  JpegGuard guard{job.get()};
  bool cmyk = false;
  bool endedBefore = false;  // the data had run out before the first row was decoded
  JDIMENSION lostFrom = 0;   // rows from here on are black (the picture's height: none)
  int orientation = 1;
};

JpegRowReader::JpegRowReader(const ByteSource& source) : state_(std::make_unique<State>()) {
  JpegJob* job = state_->job.get();
  job->source = &source;
  if (!Create(job)) throw SystemError(ENOMEM);
  state_->guard.created = true;

  if (!ReadHeader(job)) {
    if (job->ended && !job->readFailure) throw StreamReadError();
    Refuse(*job);
  }
  job->inHeader = false;
  j_decompress_ptr cinfo = &job->cinfo;
  if (std::uint64_t{cinfo->image_width} * cinfo->image_height >
      static_cast<std::uint64_t>(kMaxPixels)) {
    throw SystemError(ENOMEM);
  }
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      cinfo->out_color_space = JCS_EXT_RGBX;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;  // the library turns YCCK into CMYK
      state_->cmyk = true;
      break;
    default:
      throw ZonalError(ErrorKind::kUnsupported, "JPEG image is not supported: colour space of " +
                                                    std::to_string(cinfo->num_components) +
                                                    " components");
  }
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;

  if (!Start(job)) Refuse(*job);
  if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
      cinfo->output_height != cinfo->image_height) {
    throw ZonalError(ErrorKind::kMalformed, "JPEG image is not valid: unexpected output layout");
  }
  state_->endedBefore = job->ended;
  state_->lostFrom = cinfo->output_height;
  state_->orientation = ExifOrientation(std::span<const std::uint8_t>(job->exif, job->exifLength));
  // Every row is written by readRows: decoded, or black from where the data ran out.
  picture_ = Picture::ForOverwrite(static_cast<int>(cinfo->output_width),
                                   static_cast<int>(cinfo->output_height));
}

JpegRowReader::~JpegRowReader() = default;

bool JpegRowReader::upright() const {
  return state_->orientation == 1;
}

void JpegRowReader::readRows(int rows) {
  rows = std::min(rows, picture_.height());
  if (rows <= ready_) return;
  JpegJob* job = state_->job.get();
  auto* pixels = reinterpret_cast<std::uint8_t*>(picture_.row(0));
  const std::size_t stride = static_cast<std::size_t>(picture_.width()) * 4;
  const auto until = static_cast<JDIMENSION>(rows);
  if (state_->lostFrom > job->cinfo.output_scanline) {
    // Adobe applications store CMYK inverted, and nearly every CMYK JPEG comes from one; like the
    // common decoders (Pillow, web browsers), every CMYK file is taken as inverted, Adobe's
    // marker or not.
    const bool inverted = true;
    if (!ReadRows(job, pixels, stride, state_->cmyk, inverted, state_->endedBefore, until,
                  &state_->lostFrom)) {
      Refuse(*job);
    }
  }
  // Rows from where the data ran out are black: what the library made of them is made up.
  for (JDIMENSION y = std::max<JDIMENSION>(state_->lostFrom, static_cast<JDIMENSION>(ready_));
       y < until; ++y) {
    std::memset(pixels + y * stride, 0, stride);
  }
  ready_ = rows;
}

Picture JpegRowReader::take() {
  readRows(picture_.height());
  // The library's buffers (a progressive file's coefficients) go before a turned copy is made.
  if (state_->guard.created) {
    jpeg_destroy_decompress(&state_->job->cinfo);
    state_->guard.created = false;
  }
  Picture picture = std::move(picture_);
  picture_ = Picture();
  ready_ = 0;
  if (state_->orientation != 1) return Orient(picture, state_->orientation);
  return picture;
}

Picture DecodeJpeg(const ByteSource& source) {
  JpegRowReader reader(source);
  return reader.take();
}

}  // namespace zonal
