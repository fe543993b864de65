// Window1: the main window ("Merivane DGPS"), the program's default window.
// One instance at a time: instance() creates, opens and shows it when none
// exists (so a reference after it closed makes a new one); it is deleted when
// it closes.  Its opening hands the decode step plan to the library first.
// It shows the shared menu bar.  UI thread.
#pragma once

#include <QMainWindow>

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    static Window1 *instance();
    // The open instance, or nullptr (creates nothing).
    static Window1 *existing();

    // Hands the step plan of the settings to the library.  A step below 1
    // (as the 32-bit value passed) becomes 1 in the settings first.
    void SetDecodeSteps();

    ~Window1() override;

protected:
    void Event_Open();

private:
    Window1();
};
