/*
 * Sends the two dialog functions through a swappable Presenter, which by default is RealPresenter
 * and shows real Qt dialogs. editSource builds a modal form filled from the given source. On OK it
 * returns an edited copy; on cancel, or when the dialog is destroyed while it runs, it returns
 * nothing. setPresenter replaces the presenter and returns the one it replaced, but only when that
 * was not the default.
 */
#include "sourcedialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace SourceDialogs {

namespace {

class RealPresenter final : public Presenter
{
public:
    std::optional<sources::Source> editSource(QWidget *parent, const QString &title,
                                              const sources::Source &source) override
    {
        // A guarded pointer, because the dialog can be deleted while exec() runs, for example when
        // its parent is destroyed.
        QPointer<QDialog> dialog = new QDialog(parent);
        dialog->setObjectName(u"sourceDialog"_s);
        dialog->setWindowTitle(title);
        auto *name = new QLineEdit(source.name, dialog);
        name->setObjectName(u"sourceName"_s);
        auto *key = new QLineEdit(source.key, dialog);
        key->setObjectName(u"sourceKey"_s);
        auto *type = new QComboBox(dialog);
        type->setObjectName(u"sourceType"_s);
        type->addItem(u"网页表单 (form)"_s, int(sources::SourceType::Form));
        type->addItem(u"JSON 接口 (json)"_s, int(sources::SourceType::Json));
        type->addItem(u"XML 接口 (xml)"_s, int(sources::SourceType::Xml));
        // findData gives -1 for a type not listed here, which leaves the box with no selection.
        type->setCurrentIndex(type->findData(int(source.type)));
        auto *layoutTemplate = new QSpinBox(dialog);
        layoutTemplate->setObjectName(u"sourceTemplate"_s);
        // Template numbers run from 0 to kFormTemplateCount - 1.
        layoutTemplate->setRange(0, sources::kFormTemplateCount - 1);
        layoutTemplate->setValue(source.formTemplate);
        auto *api = new QLineEdit(source.api, dialog);
        api->setObjectName(u"sourceApi"_s);
        api->setMinimumWidth(360);
        auto *enabled = new QCheckBox(u"启用"_s, dialog);
        enabled->setObjectName(u"sourceEnabled"_s);
        enabled->setChecked(source.enabled);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
        buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // The layout template applies only to form sources, so it is disabled for JSON and XML.
        const auto showTemplate = [type, layoutTemplate] {
            layoutTemplate->setEnabled(type->currentData().toInt() == int(sources::SourceType::Form));
        };
        QObject::connect(type, &QComboBox::currentIndexChanged, dialog, showTemplate);
        showTemplate();
        auto *form = new QFormLayout(dialog);
        form->addRow(u"名称"_s, name);
        form->addRow(u"标识"_s, key);
        form->addRow(u"类型"_s, type);
        form->addRow(u"网页模板"_s, layoutTemplate);
        form->addRow(u"地址"_s, api);
        form->addRow(QString(), enabled);
        form->addRow(buttons);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        // The dialog is gone, and its child widgets with it, so nothing can be read.
        if (!dialog)
            return std::nullopt;
        std::optional<sources::Source> edited;
        if (accepted) {
            // Starting from a copy keeps every field of the source that the dialog does not show.
            sources::Source result = source;
            result.name = name->text().trimmed();
            result.key = key->text().trimmed();
            result.type = sources::SourceType(type->currentData().toInt());
            result.formTemplate = layoutTemplate->value();
            result.api = api->text().trimmed();
            result.enabled = enabled->isChecked();
            edited = result;
        }
        // The dialog lives only for this call; deleting it here keeps the parent from collecting
        // one hidden dialog per edit.
        delete dialog.data();
        return edited;
    }

    QString address(QWidget *parent) override
    {
        // QInputDialog::getText returns an empty string when cancelled, and trimming turns an
        // input of only spaces into empty as well.
        return QInputDialog::getText(parent, u"从网址导入"_s, u"资源站列表的地址 (http/https)："_s).trimmed();
    }
};

RealPresenter g_real;
Presenter *g_presenter = &g_real;

} // namespace

std::optional<sources::Source> editSource(QWidget *parent, const QString &title, const sources::Source &source)
{
    return g_presenter->editSource(parent, title, source);
}

QString address(QWidget *parent)
{
    return g_presenter->address(parent);
}

Presenter *setPresenter(Presenter *presenter)
{
    // nullptr tells the caller that the built-in presenter was the one active.
    Presenter *previous = g_presenter == &g_real ? nullptr : g_presenter;
    // Passing null brings back the built-in presenter.
    g_presenter = presenter ? presenter : &g_real;
    return previous;
}

} // namespace SourceDialogs
