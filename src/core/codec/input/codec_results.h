#pragma once

// The codec's results in their failure forms: a problem and its reason in
// the user's words, and a decoder's failure turned into one.

#include <cstdio>
#include <string>
#include <utility>

#include "core/codec/input/libjpeg_session.h"
#include "core/jpeg/jpeg_codec.h"

namespace pixcinch::jpeg {

template <class Result>
Result Failure(Problem problem, std::string detail) {
    Result r;
    r.problem = problem;
    r.detail = std::move(detail);
    return r;
}

// A decoder failure, unless the file itself stopped being readable (an I/O
// error reads to libjpeg as a premature end).
template <class Result>
Result DecodeFailureFor(const Decoder& /*decoder*/, std::FILE* file, const DecodeFailure& f) {
    Result r = std::ferror(file)
                   ? Failure<Result>(Problem::Unreadable, "the file could not be read to its end")
                   : Failure<Result>(f.problem, f.detail);
    r.libraryMessage = f.libraryMessage;
    return r;
}

}  // namespace pixcinch::jpeg
