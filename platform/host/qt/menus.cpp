#include "platform/host/qt/qt_desktop.h"

#include <QMenuBar>
#include <functional>

namespace velto::host {

QMenu* QtDesktop::build_menu(const MenuViewMenu& menu, const MenuView& all, const QString& title)
{
    auto* built = new QMenu(title, frame_.get());
    menus_.emplace_back(built);
    built->setEnabled(menu.enabled);
    QObject::connect(built, &QMenu::aboutToShow, [this] {
        if (sink_)
            sink_->on_menu_setup();
    });
    for (const MenuViewItem& item : menu.items) {
        if (item.separator) {
            menu_actions_.emplace_back(built->addSeparator());
            continue;
        }
        QAction* action = nullptr;
        if (item.submenu >= 0) {
            const MenuViewMenu& sub = all.submenus[static_cast<size_t>(item.submenu)];
            action = built->addMenu(build_menu(sub, all, to_qt(item.label)));
        } else {
            action = built->addAction(to_qt(item.label));
            uint16_t command = item.command;
            QObject::connect(action, &QAction::triggered, [this, command] {
                if (sink_)
                    sink_->on_command(command, false);
            });
        }
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        menu_actions_.emplace_back(action);
    }
    return built;
}

void QtDesktop::install_menus(const MenuView& menus)
{
    // A rebuild may come from inside one of these menus' own commands: delete them later.
    for (QPointer<QMenu>& old : menus_)
        if (old)
            old->deleteLater();
    menus_.clear();
    menu_actions_.clear();
    QMenuBar* bar = frame_->menuBar();
    bar->clear();
    for (const MenuViewMenu& menu : menus.menus) {
        QMenu* built = build_menu(menu, menus, to_qt(menu.title));
        bar->addMenu(built);
        menu_actions_.emplace_back(built->menuAction());
    }
}

void QtDesktop::update_menus(const MenuView& menus)
{
    // The actions were made in the order this walk visits them.
    size_t at = 0;
    bool same = true;
    auto apply = [&](const MenuViewItem& item) {
        if (at >= menu_actions_.size() || !menu_actions_[at]) {
            same = false;
            return;
        }
        QAction* action = menu_actions_[at++];
        if (item.separator)
            return;
        action->setText(to_qt(item.label));
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked || action->isCheckable());
        action->setChecked(item.checked);
    };
    std::function<void(const MenuViewMenu&)> walk = [&](const MenuViewMenu& menu) {
        for (const MenuViewItem& item : menu.items) {
            if (item.submenu >= 0)
                walk(menus.submenus[static_cast<size_t>(item.submenu)]);
            apply(item);
        }
    };
    for (const MenuViewMenu& menu : menus.menus) {
        walk(menu);
        if (at < menu_actions_.size() && menu_actions_[at])
            menu_actions_[at++]->setEnabled(menu.enabled);
        else
            same = false;
    }
    if (!same || at != menu_actions_.size())
        install_menus(menus);
}

void QtDesktop::install_shortcuts(std::span<const Shortcut> shortcuts)
{
    for (QPointer<QAction>& old : shortcuts_)
        if (old)
            old->deleteLater();
    shortcuts_.clear();
    for (const Shortcut& entry : shortcuts) {
        int key = qt_key_of(entry.key);
        if (key == 0)
            continue;
        int modifiers = 0;
        if (entry.flags & Shortcut::control)
            modifiers |= Qt::ControlModifier;
        if (entry.flags & Shortcut::shift)
            modifiers |= Qt::ShiftModifier;
        if (entry.flags & Shortcut::alt)
            modifiers |= Qt::AltModifier;
        auto* action = new QAction(frame_.get());
        action->setShortcut(QKeySequence(key | modifiers));
        action->setShortcutContext(Qt::ApplicationShortcut);
        uint16_t command = entry.command;
        QObject::connect(action, &QAction::triggered, [this, command] {
            if (sink_)
                sink_->on_command(command, true);
        });
        frame_->addAction(action);
        shortcuts_.emplace_back(action);
    }
}

uint16_t QtDesktop::track_menu(WindowId window, const std::vector<MenuViewItem>& items, Point at,
                               int32_t chosen)
{
    WindowView* shown = view(window);
    if (!shown || items.empty())
        return 0;
    QMenu menu(shown);
    QAction* current = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuViewItem& item = items[i];
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(to_qt(item.label));
        action->setData(item.command);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        if (static_cast<int32_t>(i + 1) == chosen)
            current = action;
    }
    // The chosen entry is lit, so that Down and Return move on from it.
    if (current)
        QObject::connect(&menu, &QMenu::aboutToShow, [&menu, current] { menu.setActiveAction(current); });
    // The menu runs its own loop; the caller's window may be gone when it returns.
    QAction* picked = menu.exec(shown->mapToGlobal(QPoint(at.x, at.y)), current);
    return picked ? static_cast<uint16_t>(picked->data().toUInt()) : 0;
}

} // namespace velto::host
