#pragma once

// The size of the mail message the pictures make, as mail programs encode
// it: a mail server's limit counts the message, and attachments travel in
// base64, a third larger than the files, in lines of 76 characters with CRLF,
// each under its own MIME headers. Worked out from above: never less than
// what a mail program writes, and a few dozen bytes an attachment more.

#include <cstdint>
#include <string>
#include <vector>

namespace pixcinch {

// The bytes one file takes in base64 lines of 76 characters with CRLF.
std::int64_t Base64Bytes(std::int64_t fileBytes);

// One attachment: its boundary line, its headers (Content-Type with the name,
// Content-Disposition with the file name, each in the longer of RFC 2047 and
// RFC 2231 encoding where the name is not plain ASCII, folded), the blank
// line and its base64 lines.
std::int64_t AttachmentBytes(const std::string& name, std::int64_t fileBytes);

// Room for the message's own headers (those the mail program writes and
// those the servers add on the way), a short text in plain and HTML, and the
// closing boundary.
inline constexpr std::int64_t kMessageMargin = 12'000;

struct Attachment {
    std::string name;  // the file's name, UTF-8
    std::int64_t bytes = 0;
};

// The whole message with these attachments.
std::int64_t MessageBytes(const std::vector<Attachment>& attachments);

}  // namespace pixcinch
