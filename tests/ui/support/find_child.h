#pragma once

// A control of a window by its design name; a missing one fails the test that asked for it.

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace qorvex::test {

template <typename W>
W* child(const QWidget& window, const char* name) {
    auto* w = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace qorvex::test
