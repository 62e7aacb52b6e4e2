#pragma once
// Forced into every test source after pch.h: GoogleTest and its printers of Qt values.
#ifndef NM_NO_COMMON_HEADERS
#include <gtest/gtest.h>
#include "../tests/support/QtPrinters.h"
#endif
