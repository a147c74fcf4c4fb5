#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace Sorvan {
namespace ImageLib {

// libjpeg's standard error manager whose fatal errors show the message and
// jump back to the caller's setjmp.
struct JPEGErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

inline void JPEGErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->jump, 1);
}

} // namespace ImageLib
} // namespace Sorvan
