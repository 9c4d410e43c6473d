// The entry of ZELKARD: reads the command line, checks the drive and runs one command.
#pragma once

// Upper-cases the words of argv in place; ends the program with the command's status.
[[noreturn]] void zelkard_main(int argc, char** argv);
