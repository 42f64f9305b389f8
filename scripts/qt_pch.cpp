// Compiles the precompiled Qt headers once for every Qt library.
