// Reading back what setuputil objects hold, for comparisons in both suites: texts as
// std::string, a list's items in order, and the error an object recorded last.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setuputil/CStringListEx.h"

namespace setuputil_test {

inline std::string Str(const CString& value) {
    return std::string(static_cast<LPCSTR>(value));
}

// Every item of the list from its start; leaves the cursor at the end.
inline std::vector<std::string> Items(CStringListEx& list) {
    std::vector<std::string> items;
    list.ResetCursor();
    while (!list.IsAtEnd()) {
        CString item;
        list.GetNext(item);
        items.push_back(Str(item));
    }
    return items;
}

// Takes the error that `owner` recorded (through its m_errorInfo) and checks code and argument.
template <class Owner>
void ExpectRecord(Owner& owner, int code, const std::string& arg) {
    int recorded = -1;
    CString recordedArg;
    owner.m_errorInfo.TakeError(recorded, recordedArg);
    EXPECT_EQ(recorded, code);
    EXPECT_EQ(Str(recordedArg), arg);
}

}  // namespace setuputil_test
