// PreferencesWindow: edits the listener's position, the decoder's Z-count
// settings, the step plan and the other settings no other window edits.  It
// has no buttons: it fills its fields from the settings when it opens and
// stores every field back when it closes (also at quit, before the
// preferences file is written), then hands the decoding settings to the
// library, then the step plan.
//
// PreferencesLogic holds the filling and storing so tests drive them without
// a screen; the window only lays out its controls and moves texts between
// them and PreferencesFields.  One window at a time: instance(ctx) creates it
// on first use, and it is deleted (and forgotten) when it closes; it edits
// the settings and the session of the context it is given, which outlives
// it.  UI thread.
#pragma once

#include "model/AppContext.h"

#include <QMainWindow>
#include <QString>

#include <functional>

class BeaconCore;
class QCheckBox;
class QLabel;
class QLineEdit;
struct PreferencesRecord;

// The window's fields as the user sees them.
struct PreferencesFields {
    QString lat, lon;
    QString maxZCountError, zCountOffset, minCounts;
    bool halfKHzChannels = false;
    bool checkForUpdates = false;
    bool justMsg69 = false;
    bool autoSave = false;
    bool showAllStationsInMap = false;
    bool showCountsInMap = false;
    QString stepMinus, stepPlus, stepSize, fileWaitTime, dataOffset;
};

class PreferencesLogic {
public:
    // The fields as the window opens.
    static PreferencesFields fill(const PreferencesRecord &prefs, qint64 dataOffset);
    // Stores the fields into the settings, in this order: position; Z-count
    // offset, tolerance and minimum count (0 or less becomes 1);
    // set_max_zcount_error and set_zcount_offset; the check boxes, with
    // set_decodeAllMsgTypes after the message-type choice; the step plan,
    // file wait time and data offset; then passStepPlan.  An error of the
    // library leaves at once: what was stored before it stays stored.
    // Every field is read as typed: its leading number, with a decimal
    // comma taken like the point.
    static void store(const PreferencesFields &fields, PreferencesRecord &prefs, qint64 &dataOffset, BeaconCore &core,
                      const std::function<void()> &passStepPlan);

    // Text forms of the fields.
    static QString doubleText(double v);
    static QString wholeText(qint64 v);
};

class PreferencesWindow : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created and filled when none exists (not shown).
    static PreferencesWindow *instance(const AppContext &ctx);
    static PreferencesWindow *existing();
    // instance(ctx), made visible and brought to the front; an open window keeps its edits.
    static PreferencesWindow *showWindow(const AppContext &ctx);

    PreferencesFields fields() const;
    void setFields(const PreferencesFields &f);

    ~PreferencesWindow() override;

    QLabel *latLabel, *lonLabel, *maxZCountErrorLabel, *zCountOffsetLabel;
    QCheckBox *halfKHzChannelsCheckBox;
    QLineEdit *latField, *lonField, *maxZCountErrorField, *zCountOffsetField;
    QCheckBox *checkForUpdatesCheckBox, *justMsg69CheckBox;
    QLineEdit *minCountsField;
    QLabel *minCountsLabel;
    QCheckBox *autoSaveCheckBox, *showAllStationsInMapCheckBox, *showCountsInMapCheckBox;
    QLabel *stepMinusLabel, *stepPlusLabel, *stepSizeLabel;
    QLineEdit *stepMinusField, *stepPlusField, *stepSizeField;
    QLabel *stepMinusHzLabel, *stepPlusHzLabel, *stepSizeHzLabel, *fileWaitTimeLabel, *fileWaitTimeSecLabel;
    QLineEdit *fileWaitTimeField, *dataOffsetField;
    QLabel *dataOffsetLabel;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit PreferencesWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void enableMenuItems();
    void onOpen();
    bool onCancelClose();

    AppContext m_ctx;
    bool m_stored = false;
};
