// What the interface's tests share: a colour registry installed for windows and panels, with a window background
// colour, and named widgets looked up by object name.

#pragma once

#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "QFPanel.h"
#include "QFWindow.h"

#include <gtest/gtest.h>

#include <QWidget>

struct SInstalledColorRegistry {
    static constexpr UInt32 kWindowGroup = 'WIND';
    static constexpr UInt32 kBackground = 'BGCo';

    explicit SInstalledColorRegistry(bool withBackground = true)
    {
        CColorSet& set = mRegistry.addFactoryColorSet('Pre1');
        if (withBackground)
            set.setColor(kWindowGroup, kBackground, CColor(CColor::kKindRGB, 0.25F, 0.5F, 0.75F, 1.0F));
        set.setColor('WEAP', 'Wave', CColor(CColor::kKindRGB, 1.0F, 0.0F, 0.0F, 1.0F));
        QFWindow::setColorRegistry(&mRegistry);
        QFPanel::setColorRegistry(&mRegistry);
    }
    ~SInstalledColorRegistry()
    {
        QFWindow::setColorRegistry(nullptr);
        QFPanel::setColorRegistry(nullptr);
    }
    SInstalledColorRegistry(const SInstalledColorRegistry&) = delete;
    SInstalledColorRegistry& operator=(const SInstalledColorRegistry&) = delete;

    CColorRegistry mRegistry;
};

template <typename T = QWidget> T* sFindNamed(const QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
