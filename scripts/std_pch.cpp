// Compiles the precompiled standard headers once for every library of standard C++.
