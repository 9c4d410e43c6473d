# The user part of README.md for the package: the kit's introduction (everything before the
# first section) and the section on zelkard on a hosted PC.
/^## / {
    if (!intro_done) {
        print "Installed from the package, zelkard is /usr/bin/zelkard: where this text runs"
        print "build/release/bootrec/zelkard (the program of a release build), type zelkard."
        print ""
    }
    in_part = ($0 == "## ZELKARD on a hosted PC")
    intro_done = 1
}
!intro_done || in_part { print }
