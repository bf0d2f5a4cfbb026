#pragma once

// Small text helpers for the Qt-free tests, over UTF-8 std::string.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace pixcinch::testing {

using Strings = std::vector<std::string>;

inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Ignoring the case of ASCII letters.
inline bool ContainsNoCase(std::string_view text, std::string_view part) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

// How often `part` occurs in `text`, ignoring the case of ASCII letters.
inline int CountNoCase(std::string_view text, std::string_view part) {
    int count = 0;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        count += ContainsNoCase(text.substr(at, part.size()), part) ? 1 : 0;
    return count;
}

// The pieces between the separators, empty pieces left out.
inline Strings Split(std::string_view text, char separator) {
    Strings pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == separator) {
            if (at > start)
                pieces.emplace_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    return pieces;
}

inline std::string Join(const Strings& pieces, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? std::string(separator) : std::string()) + pieces[i];
    return joined;
}

// The path in a key record: keystroke notation's braces taken off a literal text.
inline std::string Unescaped(const std::string& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '{' && i + 2 < keys.size() && keys[i + 2] == '}') {
            text += keys[i + 1];
            i += 2;
        } else {
            text += keys[i];
        }
    }
    return text;
}

}  // namespace pixcinch::testing
