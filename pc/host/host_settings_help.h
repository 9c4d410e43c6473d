// The hosted PC's part of the help screen: the ZELKARD_* settings and the words that ask for it.
#pragma once

namespace pc::host {

// The settings in brief, for the help screen; README.md and zelkard(1) tell them in full.
extern const char kSettingsHelp[];
// "--HELP" and "-H" (the command line is upper-cased before it is read), ended by a null entry.
extern const char* const kHelpWords[];

}  // namespace pc::host
