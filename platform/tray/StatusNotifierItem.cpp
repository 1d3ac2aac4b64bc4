/*
 * Puts an icon and its pop-up menu on D-Bus for a panel to read, and turns the panel's calls into
 * signals and menu actions. The first half teaches Qt to write and read the structures of the two
 * protocols; the two adaptors after it answer for the icon and for the menu, reading the item's
 * fields at the moment of the call and keeping no copies. The constructor registers the types,
 * which has to happen before such a value is sent. setRegistered() then exports both objects,
 * takes a bus name and reports it to the watcher; the destructor undoes this.
 */
#include "StatusNotifierItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtEndian>

// The D-Bus shapes of the two protocols.

// An icon image: width, height and ARGB32 pixels in network byte order, (iiay).
struct SniPixmap {
    int width = 0;
    int height = 0;
    // Rows from the top down without padding, so width * height * 4 bytes: a 22 by 22 image takes
    // 1936.
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

// (sa(iiay)ss): icon name, icon images, title, text.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

// One menu entry and, for the root, its children: (ia{sv}av).
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    // Filled for the root alone, and only when the caller asks for a depth other than 0.
    QList<MenuLayout> children;
};

// (ia{sv}): the properties of one entry.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// (ias): the properties taken away from one entry.
struct MenuItemRemovedProperties {
    int id = 0;
    QStringList names;
};
using MenuItemRemovedPropertiesList = QList<MenuItemRemovedProperties>;

// (isvu): one event of a group.
struct MenuEvent {
    int id = 0;
    // DBusMenuAdaptor::Event() acts on "clicked" and ignores other kinds.
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

// These let the structures travel inside a QVariant, as the children of a MenuLayout do. The macro
// has to stand at global scope, outside namespace platform.
Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuItemProperties)
Q_DECLARE_METATYPE(MenuItemRemovedProperties)
Q_DECLARE_METATYPE(MenuEvent)

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p)
{
    arg.beginStructure();
    arg << p.width << p.height << p.argb;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p)
{
    arg.beginStructure();
    arg >> p.width >> p.height >> p.argb;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t)
{
    arg.beginStructure();
    arg << t.iconName << t.pixmaps << t.title << t.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t)
{
    arg.beginStructure();
    arg >> t.iconName >> t.pixmaps >> t.title >> t.text;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // Children are wrapped in variants because a D-Bus signature cannot describe a type that
    // contains itself. Naming the element type up front gives an entry without children the
    // signature "av" too; Qt also relies on this when it works out the signature from an empty
    // MenuLayout.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const MenuLayout& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.beginArray();
    // The target may be a reused object; without this, the children read would be added to its old
    // ones.
    item.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // The variant holds a structure not yet decoded; the cast calls this same operator for it,
        // so deeper levels are read by recursion.
        item.children.append(qdbus_cast<MenuLayout>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemRemovedProperties& item)
{
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemRemovedProperties& item)
{
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event)
{
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace platform {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");

void registerTypes()
{
    // The initialiser of a function's static variable runs once, so making further items costs
    // nothing here. The list types need entries of their own: registering the element does not
    // cover them.
    static const bool done = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        qDBusRegisterMetaType<MenuItemRemovedProperties>();
        qDBusRegisterMetaType<MenuItemRemovedPropertiesList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        return true;
    }();
    Q_UNUSED(done);
}

// Every size the icon has, largest first, as the protocol carries images.
SniPixmaps toPixmaps(const QIcon& icon)
{
    SniPixmaps out;
    // An icon that reports no sizes, such as an empty one, gives an empty list and so no image.
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() > b.width(); });
    for (const QSize& size : sizes) {
        // On a dense screen pixmap() may return more pixels than asked for, for example 44 by 44
        // for 22 by 22; scaled() brings the image to the listed size. The conversion to ARGB32 is
        // what allows each row to be read as QRgb values below.
        const QImage image =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32).scaled(size);
        SniPixmap p;
        p.width = image.width();
        p.height = image.height();
        p.argb.resize(qsizetype(image.width()) * image.height() * 4);
        auto* dst = reinterpret_cast<quint32*>(p.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // A QRgb is one number in the machine's byte order, while the protocol wants the alpha
            // byte first: 0x80112233 has to go out as 80 11 22 33 on any processor.
            for (int x = 0; x < image.width(); ++x)
                *dst++ = qToBigEndian<quint32>(row[x]);
        }
        out.append(p);
    }
    return out;
}

// dbusmenu labels mark the access key with "_" where Qt uses "&".
QString menuLabel(QString text)
{
    // Real underscores are doubled before any marker is written; done afterwards, this would
    // double the markers as well. "&Save_as" becomes "&Save__as" here and "_Save__as" after the
    // loop.
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" is Qt's way to write a plain ampersand, so "A && B" becomes "A & B". A single '&'
        // at the very end has no letter to mark and is copied as it is.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            out += text[i] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// What a panel sees of the icon. The change signals used here, NewIcon and NewToolTip, carry no
// value: they tell the panel to read the property again, so the item's field has to be set before
// the signal goes out.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    StatusNotifierItemAdaptor(QObject* object, StatusNotifierItem* item)
        : QDBusAbstractAdaptor(object), m_item(item)
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->m_name; }
    QString title() const { return m_item->m_name; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    SniPixmaps iconPixmap() const { return toPixmaps(m_item->m_icon); }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const
    {
        // The hint is plain text; the protocol's title is, its text may be markup.
        SniToolTip tip;
        tip.title = m_item->m_toolTip;
        return tip;
    }
    // False tells the panel that a primary click should call Activate() and not open the menu.
    bool itemIsMenu() const { return false; }
    // The panel looks for the menu at this path under the item's own bus name, so it has to be the
    // path setRegistered() exports m_menuObject at.
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

public slots:
    void Activate(int, int)
    {
        // After the reply: what the click sets off may run a nested event loop.
        QTimer::singleShot(0, m_item, [item = m_item] { emit item->activated(); });
    }
    // Nothing is done on a middle click, but the slot has to exist: without it the panel's call
    // would be answered with an unknown-method error. The same goes for Scroll().
    void SecondaryActivate(int, int) {}
    void ContextMenu(int x, int y)
    {
        // The item is the timer's context object, so if it is destroyed before the timer fires,
        // the call is dropped and the captured pointer is not used.
        QTimer::singleShot(0, m_item, [item = m_item, x, y] { item->popupMenu(QPoint(x, y)); });
    }
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};

// Shows the QMenu to the panel as a flat list: the root with id 0 and one level of entries below
// it. Calls look the actions up anew in the menu, and a menu that is unset or already destroyed
// counts as having no entries.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    DBusMenuAdaptor(QObject* object, StatusNotifierItem* item) : QDBusAbstractAdaptor(object), m_item(item)
    {
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // The caller receives two results: the returned revision number, then the layout, because Qt
    // sends a non-const reference parameter as a further output. The requested property names are
    // ignored and the full set is sent.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   MenuLayout& layout)
    {
        Q_UNUSED(propertyNames);
        layout = MenuLayout();
        layout.id = parentId;
        if (parentId == 0) {
            layout.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
            // Any other depth, negative ones included, gives the same answer, as there is one
            // level to list. Depth 0 asks for the root's own properties alone.
            if (recursionDepth != 0) {
                const QList<QAction*> all = actions();
                for (int i = 0; i < all.size(); ++i) {
                    MenuLayout child;
                    // Has to agree with actionOf(), which subtracts the 1 again. Separators and
                    // hidden entries take a number too: in a menu of an entry, a separator and an
                    // entry, the last one has id 3.
                    child.id = i + 1;
                    child.properties = properties(all[i]);
                    layout.children.append(child);
                }
            }
        } else if (QAction* action = actionOf(parentId)) {
            layout.properties = properties(action);
        }
        return 1; // the layout never changes
    }

    MenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& names)
    {
        Q_UNUSED(names);
        MenuItemPropertiesList out;
        for (int id : ids) {
            // Ids without an entry are left out of the answer, so it can be shorter than the
            // request.
            if (QAction* action = actionOf(id))
                out.append({id, properties(action)});
        }
        return out;
    }

    QDBusVariant GetProperty(int id, const QString& name)
    {
        QAction* action = actionOf(id);
        return QDBusVariant(action ? properties(action).value(name) : QVariant());
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint)
    {
        if (eventId != QLatin1String("clicked"))
            return;
        if (QAction* action = actionOf(id)) {
            // After the reply: Close ends the process, Show may open a nested loop.
            QTimer::singleShot(0, action, [action] {
                // Checked when the timer fires, not when the event arrives: the action may have
                // been disabled in between, or the panel may be showing an old state. With the
                // action as context object, one deleted meanwhile is not triggered.
                if (action->isEnabled())
                    action->trigger();
            });
        }
    }

    // Handles the events it can and returns the ids it found no entry for. With three entries,
    // events for ids 2 and 7 pass the first on to Event() and return a list holding 7.
    QList<int> EventGroup(const MenuEventList& events)
    {
        QList<int> unknown;
        for (const MenuEvent& event : events) {
            if (actionOf(event.id))
                Event(event.id, event.eventId, event.data, event.timestamp);
            else
                unknown.append(event.id);
        }
        return unknown;
    }

    // False means that the panel need not fetch the layout again before showing the menu.
    bool AboutToShow(int) { return false; }

    // The returned list, of entries whose layout needs fetching again, is always empty; idErrors
    // is the second output. Id 0 is accepted although actionOf() knows no such entry, because it
    // stands for the menu itself: of 0, 2 and 9 in a menu of three, only 9 is reported.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
    {
        for (int id : ids) {
            if (id != 0 && !actionOf(id))
                idErrors.append(id);
        }
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const MenuItemPropertiesList& updated,
                                const MenuItemRemovedPropertiesList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QList<QAction*> actions() const
    {
        return m_item->m_menu ? m_item->m_menu->actions() : QList<QAction*>();
    }
    // Entries are numbered from 1 in the menu's order; 0 is the menu itself.
    QAction* actionOf(int id) const
    {
        const QList<QAction*> all = actions();
        // An id is a position and not a lasting name. If an entry were inserted at the front, an
        // id the panel already holds would mean a different action, so the order of entries has to
        // stay fixed.
        return id >= 1 && id <= all.size() ? all[id - 1] : nullptr;
    }
    static QVariantMap properties(QAction* action)
    {
        QVariantMap p;
        if (action->isSeparator()) {
            // A separator has no label or enabled state to send; the protocol's defaults stand for
            // what is left out.
            p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            p.insert(QStringLiteral("label"), menuLabel(action->text()));
            p.insert(QStringLiteral("enabled"), action->isEnabled());
        }
        p.insert(QStringLiteral("visible"), action->isVisible());
        return p;
    }

    StatusNotifierItem* m_item;
};

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& connection, const QString& name,
                                       QObject* parent)
    : QObject(parent), m_connection(connection), m_name(name)
{
    registerTypes();
    // Shared by all items of the process, so that each gets its own bus name: the second item of
    // process 4242 is "org.kde.StatusNotifierItem-4242-2".
    static int count = 0;
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++count);
    // ExportAdaptors publishes every adaptor attached to the exported object. Two plain holder
    // objects therefore keep the icon's interface and the menu's interface each at its own path.
    m_itemObject = new QObject(this);
    m_itemAdaptor = new StatusNotifierItemAdaptor(m_itemObject, this);
    m_menuObject = new QObject(this);
    new DBusMenuAdaptor(m_menuObject, this);
}

// Runs before QObject's destructor deletes the holder objects, so they are off the bus by the time
// they go.
StatusNotifierItem::~StatusNotifierItem() { setRegistered(false); }

void StatusNotifierItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    // Before registration storing the text is enough: a panel reads it when it first meets the
    // item.
    if (m_registered)
        emit m_itemAdaptor->NewToolTip();
}

void StatusNotifierItem::setIcon(const QIcon& icon)
{
    m_icon = icon;
    if (m_registered)
        emit m_itemAdaptor->NewIcon();
}

void StatusNotifierItem::setRegistered(bool registered)
{
    if (registered) {
        if (!m_registered) {
            // The objects come before the name, so that whoever sees the name appear finds them in
            // place. The chain stops at the first step that fails.
            m_registered = m_connection.registerObject(kItemPath, m_itemObject,
                                                       QDBusConnection::ExportAdaptors) &&
                           m_connection.registerObject(kMenuPath, m_menuObject,
                                                       QDBusConnection::ExportAdaptors) &&
                           m_connection.registerService(m_service);
            if (!m_registered) {
                // Some of the three steps may have succeeded; this takes them back. It works
                // although m_registered is false, because the code for taking the item off does
                // not look at that flag.
                setRegistered(false);
                emit registrationFailed();
                return;
            }
        }
        // Reached also when the item is already on the bus: a watcher that has been restarted has
        // to be told of it again, while the objects and the name stay as they are.
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << m_service;
        // Sent without waiting, so a slow panel does not freeze the program; after 5000
        // milliseconds without an answer the call counts as failed.
        auto* watch = new QDBusPendingCallWatcher(m_connection.asyncCall(call, 5000), this);
        connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            // An error that arrives after the item was taken off the bus concerns nobody any more
            // and is not reported.
            if (w->isError() && m_registered)
                emit registrationFailed();
        });
        return;
    }
    // Giving up the name is what takes the icon out of the panel.
    m_connection.unregisterService(m_service);
    m_connection.unregisterObject(kItemPath);
    m_connection.unregisterObject(kMenuPath);
    m_registered = false;
}

void StatusNotifierItem::popupMenu(const QPoint& at)
{
    // The pointer is a QPointer, which turns null when the menu is destroyed, so a late request
    // from the panel then does nothing.
    if (m_menu)
        m_menu->popup(at);
}

} // namespace platform

#include "StatusNotifierItem.moc"
