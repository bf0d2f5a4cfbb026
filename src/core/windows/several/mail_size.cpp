// The message size: base64 lines, and each attachment's headers counted in
// the longest form the usual encodings give them.

#include "core/windows/several/mail_size.h"

#include <algorithm>
#include <cstring>

namespace pixcinch {
namespace {

constexpr std::int64_t kLine = 76;  // base64 characters a line (RFC 2045)
constexpr std::int64_t kCrLf = 2;
// RFC 2046 lets a boundary be 70 characters long; counting the longest
// costs a few dozen bytes an attachment and holds for every mail program.
constexpr std::int64_t kBoundary = 70;
// Headers some mail programs add to each part (MIME-Version, Content-ID,
// X-Attachment-Id, a size or a date parameter).
constexpr std::int64_t kPartExtras = 120;
// A header line is folded before 78 characters: each fold is a CRLF and a
// blank, and an RFC 2231 continuation repeats the parameter's name.
constexpr std::int64_t kFoldWidth = 60;

bool PlainAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7f;
    });
}

// A quoted parameter value, with its quotes and backslashes escaped.
std::int64_t Quoted(const std::string& name) {
    std::int64_t length = 2;
    for (char c : name)
        length += (c == '"' || c == '\\') ? 2 : 1;
    return length;
}

// RFC 2231: us-ascii''%XX... or utf-8''%XX..., letters, digits and a few
// marks as they are.
std::int64_t PercentEncoded(const std::string& name) {
    std::int64_t length = std::int64_t(std::strlen("us-ascii''"));
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || std::strchr("!#$&+-.^_`|~", c) != nullptr;
        length += plain && u != 0 ? 1 : 3;
    }
    return length;
}

// RFC 2047: "=?utf-8?b?...?=" words of at most 75 characters, quoted.
std::int64_t WordEncoded(const std::string& name) {
    const std::int64_t perWord = 45;  // bytes of text in a word's 60 base64 characters
    const std::int64_t bytes = std::int64_t(name.size());
    const std::int64_t words = std::max<std::int64_t>(1, (bytes + perWord - 1) / perWord);
    const std::int64_t base64 = 4 * ((bytes + 2) / 3) + 4 * words;  // each word's padding
    const std::int64_t wordFrame = std::int64_t(std::strlen("=?utf-8?b?") + std::strlen("?="));
    return 2 + words * wordFrame + base64 + (words - 1) * 3;
}

// One parameter, `; attribute=value`, on its own folded lines, in the
// longest of the forms mail programs choose: quoted as it is, RFC 2047 words
// (a name beyond ASCII) or RFC 2231 continuations (beyond ASCII, or too long
// for one line).
std::int64_t Parameter(const std::string& attribute, const std::string& name) {
    const std::int64_t fold = kCrLf + 1;
    const std::int64_t head = std::int64_t(attribute.size()) + 2;  // ";" and "="
    const std::int64_t quoted = Quoted(name);
    std::int64_t longest = fold + head + quoted + (quoted / kFoldWidth) * fold;
    if (!PlainAscii(name)) {
        const std::int64_t words = WordEncoded(name);
        longest = std::max(longest, fold + head + words + (words / kFoldWidth) * fold);
    }
    // Continuations: `attribute*N*=` before each piece, on a line of its own.
    const std::int64_t percent = PercentEncoded(name);
    const std::int64_t pieces = std::max<std::int64_t>(1, (percent + kFoldWidth - 1) / kFoldWidth);
    return std::max(longest, percent + pieces * (fold + head + 5));
}

}  // namespace

std::int64_t Base64Bytes(std::int64_t fileBytes) {
    const std::int64_t characters = 4 * ((fileBytes + 2) / 3);
    const std::int64_t lines = (characters + kLine - 1) / kLine;
    return characters + lines * kCrLf;
}

std::int64_t AttachmentBytes(const std::string& name, std::int64_t fileBytes) {
    const auto line = [](const char* text) { return std::int64_t(std::strlen(text)) + kCrLf; };
    std::int64_t bytes = kCrLf + 2 + kBoundary + kCrLf;  // the CRLF before it belongs to it
    bytes += line("Content-Type: image/jpeg;") + Parameter("name", name);
    bytes += line("Content-Disposition: attachment;") + Parameter("filename", name);
    bytes += line("Content-Transfer-Encoding: base64");
    bytes += kPartExtras + kCrLf;  // and the blank line before the body
    return bytes + Base64Bytes(fileBytes);
}

std::int64_t MessageBytes(const std::vector<Attachment>& attachments) {
    std::int64_t bytes = kMessageMargin;
    for (const Attachment& attachment : attachments)
        bytes += AttachmentBytes(attachment.name, attachment.bytes);
    return bytes;
}

}  // namespace pixcinch
