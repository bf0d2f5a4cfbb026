#pragma once

// Reads the rich-text (RTF) manual into a QTextDocument for the Instructions
// window.
//
// Qt has no RTF reader and Debian packages no C++ library for one, so this is
// a small reader of our own. It understands what a hand-written or word-
// processor manual uses: paragraphs and line breaks, bold/italic/underline,
// all capitals, font sizes, the font and colour tables, paragraph alignment
// and indents, code-page and Unicode characters (the Unicode half of an \upr
// pair included), tabs and typographic punctuation, and field results.
// Pictures, the info group, the stylesheet, field instructions, headers,
// footers and every other ignorable {\*...} group are skipped; unknown control
// words are ignored.
//
// The document ends at the brace that closes its first group; any text or
// braces after it are ignored, so a file with junk appended still shows.
//
// The file may come from anywhere, so the reader is also a parser of hostile
// input: anything it cannot trust (wrong signature, groups left open, NUL
// bytes, nesting deeper than kMaxDepth, more than kMaxBytes) is an error, and
// the caller falls back to its "file missing" path. Time is linear in the
// input size and numeric parameters are clamped, whatever the bytes say.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace pixcinch::rtf {

enum class Problem {
    None,
    Missing,     // nothing at the path
    Unreadable,  // exists, but cannot be read (permissions, a directory, I/O error)
    TooLarge,    // more than kMaxBytes
    NotRtf,      // does not start with {\rtf
    Malformed,   // starts like RTF but breaks its rules (braces, NUL bytes, nesting, escapes)
};

// A manual is a few tens of kilobytes; sixteen megabytes leaves room for
// embedded pictures while keeping a hostile file from eating memory.
inline constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
// Word processors nest a dozen levels at most; the cap bounds the group stack.
inline constexpr int kMaxDepth = 256;

struct LoadResult {
    Problem problem = Problem::None;
    QString detail;  // human-readable reason, empty when problem == None
    bool ok() const { return problem == Problem::None; }
};

// Replaces the document's content with the RTF text. On any error the document
// is left exactly as it was.
LoadResult LoadRichText(QTextDocument& document, const QByteArray& rtf);

// Reads the file at path and loads it as above; a missing or unreadable file
// is an error like any other.
LoadResult LoadRichTextFile(QTextDocument& document, const QString& path);

}  // namespace pixcinch::rtf
