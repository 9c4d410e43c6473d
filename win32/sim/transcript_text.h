// How the user side of the simulated machine writes a text into a transcript line: in double
// quotes, with line ends, tabs, quotes, backslashes and other control bytes escaped. Header
// only and free of the machine, so that the message-box test kit can describe the boxes it
// sees on real Windows in the same words.
#pragma once

#include <cstdio>
#include <string>

namespace win32sim {

inline std::string quote_transcript_text(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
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
            case '\\':
                out += "\\\\";
                break;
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

}  // namespace win32sim
