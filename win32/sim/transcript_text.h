// How every line of the simulated machine's transcript writes a text (a path, a key, a title, a
// message): in double quotes, with line ends, tabs, quotes and other control bytes escaped as
// in C (\n, \r, \t, \", \xNN). A backslash stands for itself, as it does in the Windows paths
// and keys that fill the transcript, and is doubled only where it could be read as the start
// of an escape: before a backslash, a quote, n, r, t or x, and at the end of the text. So a
// text always reads back as one field. Header only and free of the machine, so that the
// message-box test kit can describe the boxes it sees on real Windows in the same words.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace win32sim {

namespace transcript_detail {

inline bool starts_escape(char next) {
    return next == '\\' || next == '"' || next == 'n' || next == 'r' || next == 't' || next == 'x';
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace transcript_detail

inline std::string quote_transcript_text(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\': {
                // The closing quote follows the last character.
                const char next = i + 1 < text.size() ? text[i + 1] : '"';
                out += transcript_detail::starts_escape(next) ? "\\\\" : "\\";
                break;
            }
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

// Reads the quoted text that begins at `*pos` of `line` back into `*text` and moves `*pos`
// past its closing quote. False (and `*pos` left alone) when no whole quoted text starts there.
inline bool read_transcript_text(const std::string& line, size_t* pos, std::string* text) {
    size_t i = *pos;
    if (i >= line.size() || line[i] != '"') {
        return false;
    }
    std::string out;
    for (++i; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            *text = out;
            *pos = i + 1;
            return true;
        }
        if (c != '\\' || i + 1 >= line.size() || !transcript_detail::starts_escape(line[i + 1])) {
            out.push_back(c);
            continue;
        }
        const char escape = line[++i];
        if (escape == 'n') {
            out.push_back('\n');
        } else if (escape == 'r') {
            out.push_back('\r');
        } else if (escape == 't') {
            out.push_back('\t');
        } else if (escape == 'x') {
            const int high = i + 1 < line.size() ? transcript_detail::hex_digit(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? transcript_detail::hex_digit(line[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(escape);  // a backslash or a quote
        }
    }
    return false;
}

}  // namespace win32sim
