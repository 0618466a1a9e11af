#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkin.h"
#include "support/TScopedUserEnvironment.h"
#include "ui/LumetraUiUtils.h"

// A fresh user for the about and settings windows: the skins, the languages that ship with the
// program (English) with the built-in texts active, and language changes broadcast to every window.
class TDialogFormFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
            qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang/");
        LocalizationManager->SetActiveLCID(0);
        TSkin::Initialize(*qApp, QString());
        SetBroadcastToFormsHook([](TMessage& message) { BroadcastToForms(message); });
    }

    void TearDown() override
    {
        SetBroadcastToFormsHook(nullptr);
        LocalizationManager.reset();
    }

    TScopedUserEnvironment FEnvironment;
};

// The texts of the window's visible controls that their controls cut off: check boxes, buttons and
// one-line labels wider than themselves, wrapped labels taller, group box titles wider than the box
// (past its frame's rounded corners) and list rows wider than the list's rows.
inline QStringList TextsThatDoNotFit(const QWidget& window)
{
    QStringList cut;
    const auto visible = [](const QWidget* widget) { return widget->isVisibleTo(widget->window()); };
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        if (visible(box) && box->sizeHint().width() > box->width())
            cut << box->text();
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        if (visible(button) && !button->text().isEmpty() && button->sizeHint().width() > button->width())
            cut << button->text();
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!visible(label) || label->text().isEmpty())
            continue;
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->fontMetrics().horizontalAdvance(label->text()) <=
                                                  label->contentsRect().width();
        if (!fits || label->text().contains(QChar(0x2026)))
            cut << label->text();
    }
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        const int indicator = box->isCheckable() ? 20 : 0;
        if (visible(box) && box->fontMetrics().horizontalAdvance(box->title()) + indicator + 24 > box->width())
            cut << box->title();
    }
    for (const QListWidget* list : window.findChildren<QListWidget*>()) {
        if (!visible(list))
            continue;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            const int icon = item->icon().isNull() ? 0 : list->iconSize().width() + 6;
            if (list->fontMetrics().horizontalAdvance(item->text()) + icon + 8 > list->viewport()->width())
                cut << item->text();
        }
    }
    return cut;
}
