// Built as a file of the document model's layer, which must not see the
// digest above it: the build of this file is expected to fail on the include.
#include "digest/BoardAds.h"
