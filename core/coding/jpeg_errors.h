// How the libjpeg-turbo steps catch its errors, for the files that call it (jpeg_file.cpp and the
// colour files). libjpeg reports an error by calling error_exit, which must not return: here it
// longjmps back into the step that called the library, with libjpeg's message kept. Include it
// after jpeglib.h.
#pragma once

#include <csetjmp>

namespace zonal::jpeg_errors {

// Where an error exit lands: the jump back into the step, and libjpeg's message.
struct ErrorScope {
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] inline void JumpOnError(j_common_ptr cinfo) {
  ErrorScope* scope = static_cast<ErrorScope*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, scope->message);
  std::longjmp(scope->jump, 1);
}

inline void SilentMessage(j_common_ptr, int) {}

// Points `common`'s error manager at the job's scope (job->scope, an ErrorScope).
template <typename Job>
void SetUpErrors(Job* job, j_common_ptr common) {
  common->err = jpeg_std_error(&job->scope.errors);
  job->scope.errors.error_exit = JumpOnError;
  job->scope.errors.emit_message = SilentMessage;
  common->client_data = &job->scope;
}

}  // namespace zonal::jpeg_errors
