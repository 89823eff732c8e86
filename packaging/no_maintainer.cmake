# Run by cpack before it packs: the build was configured without a maintainer.
message(FATAL_ERROR
  "The package needs a maintainer: configure with -DREELIX_MAINTAINER='Name <address>' "
  "(or set DEBFULLNAME and DEBEMAIL), or run: make package MAINTAINER='Name <address>'")
