#pragma once
// Forced into every source of the project's targets (see nm_common_headers).
#ifndef NM_NO_COMMON_HEADERS
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif
