// The entry of ZELKARD: reads the command line, checks the drive and runs one command.
#pragma once

struct platform_help;

// Upper-cases the words of argv in place; ends the program with the command's status. A first
// word that asks for help (see help_screen.h) shows the help screen, with what `platform`
// adds to it.
[[noreturn]] void zelkard_main(int argc, char** argv, const platform_help* platform = nullptr);
