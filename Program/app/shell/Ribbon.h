#pragma once
// The ribbon: a tab bar of categories, each a row of panels of tool buttons.
// Split buttons remember their last item; categories carry the command id
// the main frame sends when they become active.
#include <QColor>
#include <QHash>
#include <QList>
#include <QTabWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;

namespace orvista {
class IniFile;
}

class Ribbon : public QTabWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);
    // The height at a width, with the room of a category's scroll bar when
    // its row is wider than the page it gets.
    int heightForWidth(int width) const override;

    // A category: its tab's page (which scrolls sideways when the window is
    // too narrow for its panels), to which panels are added.
    QWidget* addCategory(const QString& name);
    QWidget* addPanel(QWidget* category, const QString& name);
    QToolButton* addButton(QWidget* panel, QAction* action);
    // A split button: clicking it runs the remembered item (defaultItem
    // until one was chosen); its menu holds the items.
    QToolButton* addSplitButton(QWidget* panel, int id, const QString& text,
                                const QList<QAction*>& items, int defaultItem);
    // A button that only opens its menu of items (a null item is a
    // separator).
    QToolButton* addMenuButton(QWidget* panel, const QString& text, const QList<QAction*>& items);
    QSlider* addSlider(QWidget* panel, int id, const QString& label, int min, int max);
    // A colour button: clicking it applies its colour, its menu holds a
    // palette and "其他颜色..."; a colour chosen there becomes the button's
    // and is applied. Several buttons may share an id (one per category).
    QToolButton* addColourButton(QWidget* panel, int id, const QString& text, QColor initial);

    // Category visibility and ids from the configuration; the category at
    // index 1, when there is one, becomes active.
    void init(const orvista::IniFile& config);
    // The classification mode (orvista::CategoryMode) a category sends.
    int categoryCommand(int index) const;
    bool isCategoryShown(int index) const;

    int setSplitCommand(int id, const QString& text, const QString& tooltip,
                        const QString& description, int subCommand);
    int getSplitCommand(int id) const;
    // The slider of that id on the active category; -1 without one.
    int getSliderPos(int id) const;
    // Every slider of that id (no sliderMoved for the ones that follow).
    void setSliderPos(int id, int pos);
    // The colour of the first colour button of that id on the active
    // category; invalid without one.
    QColor colourButtonColour(int id) const;
    // Every colour button of that id shows the colour.
    void setColourButtons(int id, const QColor& colour);
    // The colour buttons of an id, in the order they were added.
    QList<QToolButton*> colourButtons(int id) const;
    // The category (tab index) a ribbon widget sits on; -1 for none.
    int categoryOf(const QWidget* widget) const;

signals:
    void splitClicked(int id, int remembered);
    void sliderMoved(int id, int pos);
    // A colour button was clicked or given a colour from its menu.
    void colourChosen(int id);

private:
    QHash<int, QToolButton*> m_split;
    QHash<int, int> m_splitDefault;
    QMultiHash<int, QSlider*> m_sliders;
    QList<QToolButton*> m_colourButtons;
};
