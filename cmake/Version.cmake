# The program's version: the one place it is written. Both builds (this one and
# the Windows one in win/) read it, and cmake/version.hpp.in and the Windows
# resource script are generated from it.
set(LUMIVANE_VERSION 5.3.7)
