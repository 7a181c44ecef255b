#pragma once

// Charset decoding lives in text/charset.h; this header keeps older includes working.
#include "text/charset.h"
