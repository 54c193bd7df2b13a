// What the record-window tests share: a fresh database per test, the windows' controls found by name, and
// clicks on grid rows.
#pragma once

#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ScriptedDialogs.h"
#include "TestDatabase.h"
#include "UfrmDataModule.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TRecordWindowTest : public ::testing::Test {
protected:
    void SetUp() override { FDatabase = std::make_unique<TTestDatabase>(); }

    // Stores the rows the test starts from, then connects the data module the window uses.
    void Seed(const QStringList& statements)
    {
        FDatabase->Execute(statements);
        FModule = FDatabase->Connect();
    }

    template <typename T>
    T* Find(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Clicks the first visible cell of a grid row.
    static void ClickRow(QAbstractItemView* grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    std::unique_ptr<TTestDatabase> FDatabase;
    std::unique_ptr<TDataModule1> FModule;
};
