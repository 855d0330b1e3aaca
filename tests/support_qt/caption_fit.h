// Checks that every visible caption of a dialog fits its control in the
// current language: buttons, unwrapped labels, group titles and list texts.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace fennick::test {

inline void ExpectCaptionsFit(QWidget& w) {
    for (auto* b : w.findChildren<QAbstractButton*>()) {
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
                << b->text().toStdString();
        }
    }
    for (auto* l : w.findChildren<QLabel*>()) {
        if (l->isVisible() && !l->wordWrap()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text().remove('&')))
                << l->text().toStdString();
        }
    }
    for (auto* g : w.findChildren<QGroupBox*>()) {
        if (g->isVisible()) {
            EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title().remove('&')))
                << g->title().toStdString();
        }
    }
    for (auto* c : w.findChildren<QComboBox*>()) {
        if (c->isVisible()) {
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->currentText()))
                << c->currentText().toStdString();
        }
    }
}

}  // namespace fennick::test
