#include "pc/seam_faults.h"

namespace pc::faults {
namespace {

struct armed_fault {
    fault f;
    int counted = 0;
    bool struck = false;
};

std::vector<armed_fault>& armed() {
    static std::vector<armed_fault> faults;
    return faults;
}

std::vector<std::string>& missed() {
    static std::vector<std::string> lines;
    return lines;
}

const char* name_of(call c) {
    switch (c) {
        case call::dos_file:
            return "DOS file call";
    }
    return "call";
}

std::string describe(const fault& f) {
    return std::string("the ") + name_of(f.target) + " number " + std::to_string(f.nth) +
           (f.persistent ? " and later" : "") + " (error " + std::to_string(f.error) +
           ") was never made";
}

}  // namespace

void arm(const fault& f) {
    armed().push_back({f});
}

bool strike(call c, int& error) {
    bool struck = false;
    for (armed_fault& a : armed()) {
        if (a.f.target != c) {
            continue;
        }
        ++a.counted;
        if (a.counted == a.f.nth || (a.f.persistent && a.counted > a.f.nth)) {
            a.struck = true;
            if (!struck) {
                error = a.f.error;
            }
            struck = true;
        }
    }
    return struck;
}

void disarm_all() {
    for (const armed_fault& a : armed()) {
        if (!a.struck) {
            missed().push_back(describe(a.f));
        }
    }
    armed().clear();
}

std::vector<std::string> take_missed() {
    for (const armed_fault& a : armed()) {
        if (!a.struck) {
            missed().push_back(describe(a.f));
        }
    }
    for (armed_fault& a : armed()) {
        a.struck = true;  // reported once
    }
    std::vector<std::string> lines;
    lines.swap(missed());
    return lines;
}

}  // namespace pc::faults
