#pragma once
// The designer tests' data: the bundled sample database opened as the main
// window opens it (ADOQuery1 with the columns NUM and Title, walked by
// frDBDataSet1), a second query on a table the file lacks (its fields
// cannot be read), both owned by the form "frmPrint" with the report, and
// the expression evaluator installed. Modal windows are answered by
// functions queued before the window opens.

#include "designer_test_support.h"

#include "platform/db/ado_query.h"
#include "platform/db/db_test_util.h"
#include "report/engine/component_registry.h"
#include "report/engine/db_dataset.h"
#include "report/engine/expression_evaluator.h"
#include "report/model/data_dictionary.h"

#include <QPointer>
#include <QTimer>
#include <functional>

class DictionaryTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        conn.SetConnectionString(dbtest::JetConnectionString(SAMPLE_DB_PATH));
        query.SetSQL(G("select [条码] as [NUM],[名称] as [Title] from [商品]"));
        broken.SetSQL("select * from [NoSuchTable]");
        dataSet.SetDataSet(&query);
        report.Dataset = &dataSet;
        owner = std::make_unique<TfrComponentContainer>("frmPrint", TfrContainerKind::Form);
        owner->AddComponent("ADOQuery1", &query);
        owner->AddComponent("ADOQuery2", &broken);
        owner->AddComponent("frDBDataSet1", &dataSet);
        owner->AddComponent("frReport1", &report);
        SetCurReport(&report);
        InstallExpressionEvaluator();
    }
    void TearDown() override {
        form.reset();
        owner.reset();
        DesignerTest::TearDown();
    }

    TfrDataDictionary& Dict() { return *report.Dictionary; }

    // Runs `answer` on the modal window of class T once it is up.
    template <class T> static void WhenModal(std::function<void(T&)> answer, int tries = 300) {
        QTimer::singleShot(10, [answer, tries] {
            auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (modal && modal->isVisible()) {
                QPointer<T> window(modal);
                answer(*modal);
                // An answer cut short by a failed assertion must not leave
                // the window waiting for ever.
                if (window && window->isVisible()) window->reject();
                return;
            }
            if (tries > 0)
                WhenModal<T>(answer, tries - 1);
            else
                ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
        });
    }

    // The names and values of a list, "name=value" each.
    static std::vector<std::string> Entries(const TfrVariables& list) {
        std::vector<std::string> entries;
        for (int i = 0; i < list.Count(); ++i)
            entries.push_back(list.Name(i) + "=" + list.Value(i).AsString());
        return entries;
    }

    db::TADOConnection conn;
    db::TADOQuery query{&conn};
    db::TADOQuery broken{&conn};
    TfrDBDataSet dataSet{"frDBDataSet1"};
    std::unique_ptr<TfrComponentContainer> owner;
};
