/*
 * Turns each row of an action table into a QAction owned by the window, keeps the actions by
 * object name and the exclusive groups by group name, and later enables or disables all of them
 * against a needs mask. Build must run before Action, Group or Update, and Update looks every row
 * up with at, so it relies on Build having made an action for each row.
 */
#include "common/ActionSet.h"

#include "common/Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

namespace pressel {

void TActionSet::Build(QWidget *owner, TActionTable table, TRunner run) {
    table_ = std::move(table);
    for (const TActionRow &row : table_.Rows()) {
        auto *a = new QAction(QString::fromUtf8(row.Text), owner);
        a->setObjectName(QString::fromLatin1(row.Name));
        if (*row.Key)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.Key)));
        a->setShortcutContext(Qt::WindowShortcut);
        if (*row.Icon)
            a->setIcon(ActionIcon(owner, row.Icon));
        a->setCheckable(row.Checkable);
        if (*row.Group) {
            // A reference into groups_, so the first row naming a group creates it and the later
            // rows of that group join the same one.
            QActionGroup *&group = groups_[row.Group];
            if (!group) {
                group = new QActionGroup(owner);
                group->setObjectName(QString::fromLatin1(row.Group));
            }
            group->addAction(a);
        }
        // Only a checkable row can start checked; Checked on any other row is ignored.
        a->setChecked(row.Checkable && row.Checked);
        owner->addAction(a);
        actions_[a->objectName()] = a;
        if (row.Run) {
            const TActionRow *r = &row; // the table lives as long as the set
            // The owner as context drops the connection when the window goes, and run is copied
            // into the lambda.
            QObject::connect(a, &QAction::triggered, owner, [run, r] { run(*r); });
        }
    }
}

QAction *TActionSet::Action(const QString &name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QActionGroup *TActionSet::Group(const std::string &name) const {
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

void TActionSet::Update(TActionNeeds met) {
    met_ = met;
    for (const TActionRow &row : table_.Rows())
        actions_.at(QString::fromLatin1(row.Name))->setEnabled(ActionEnabled(row.Needs, met));
}

} // namespace pressel
