// The actions of one window, made from its action table (actions/ActionTable.h): the one
// builder every window uses, and the one enabling pass.
#pragma once
#include "actions/ActionTable.h"

#include <QString>

#include <functional>
#include <map>
#include <string>

class QAction;
class QActionGroup;
class QWidget;

namespace pressel {

class TActionSet {
public:
    // How a window runs a row: its guard around row.Run, then what it refreshes after.
    using TRunner = std::function<void(const TActionRow &row)>;

    // Makes one action per row as a child of owner and adds it to owner, so that its key
    // works without a menu entry or button: the row's name as the object name, its text,
    // key (in the window), picture, check state and exclusive group. Triggering an action
    // of a row with a command runs the row through `run`.
    void Build(QWidget *owner, TActionTable table, TRunner run);

    const TActionTable &Table() const { return table_; }
    // The action of that row; nullptr when there is none.
    QAction *Action(const QString &name) const;
    QAction *Action(const char *name) const { return Action(QString::fromLatin1(name)); }
    // The exclusive group of that name; nullptr when no row names it.
    QActionGroup *Group(const std::string &name) const;

    // The enabling pass: enables each row whose needs the state meets, disables the rest.
    void Update(TActionNeeds met);
    // The state the last pass saw.
    TActionNeeds Met() const { return met_; }

private:
    TActionTable table_;
    std::map<QString, QAction *> actions_;
    std::map<std::string, QActionGroup *> groups_;
    TActionNeeds met_ = ~TActionNeeds(0);
};

} // namespace pressel
