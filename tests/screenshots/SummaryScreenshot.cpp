// summary-screenshot FILE.png: draws the main window's station summary filled
// with plausible stations (sorted by kHz, two rows that just rose, one row
// selected) and saves the picture, for a person to look at.  Not a test: it
// checks nothing.  Headless unless a platform is named.
#include "StationRows.h"

#include "model/StationSummary.h"
#include "summary/StationSummaryView.h"

#include <QApplication>
#include <QPixmap>

#include <cstdint>
#include <cstdio>

// Exit codes: 2 for a wrong argument count, 1 when the PNG cannot be written, 0 after a saved
// picture.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argc > 0 ? argv[0] : "summary-screenshot");
        return 2;
    }
    // The offscreen platform lets the picture be drawn with no display; a platform already named
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The view reads the table and the settings through lambdas that hold references, so both are
    // declared before the view and outlive it.
    testsupport::StationRowTable t;
    const SummarySettings settings{1, 45.0, -70.0};
    StationSummaryView view;
    view.setSources([&t] { return &t.table; }, [&settings] { return settings; });
    view.resize(960, 434);

    // A fixed clock keeps the picture the same on every run; each row's last field is an age below
    // it, except Tarifa's, which is 0.
    const uint32_t now = 1718000000;
    const testsupport::StationRow list[] = {
        {287.0, 470, 940, 941, 200, "Hagerstown", "United States", 39.5, -77.6, 143, now - 5},
        {288.0, 466, 932, 933, 200, "Sandy Hook", "United States", 40.47, -74.01, 57, now - 1},
        {289.0, 473, 946, 947, 200, "Driver", "United States", 36.96, -76.56, 12, now - 800},
        {290.0, 852, 964, 965, 100, "Hudson Falls", "United States", 43.27, -73.54, 88, now - 3},
        {293.0, 467, 934, 935, 200, "Moriches", "United States", 40.79, -72.75, 230, now - 2},
        {295.0, 468, 936, 937, 200, "Acushnet", "United States", 41.74, -70.89, 31, now - 61},
        {298.0, 934, 934, 935, 100, "Chebogue Point", "Canada", 43.74, -66.12, 19, now - 4000},
        {300.0, 477, 954, 955, 200, "Pickford", "United States", 46.05, -84.27, 5, now - 20000},
        {306.0, 929, 929, 929, 200, "Riviere du Loup", "Canada", 47.76, -69.61, 2, now - 50000},
        {310.0, 442, 884, 885, 200, "Cape Henlopen", "United States", 38.78, -75.09, 77, now - 9},
        {313.5, 3, 3, 3, 100, "Tarifa", "Spain", 36.01, -5.6, 1, 0},
        {287.0, 481, 741, 741, 100, "Dziwnow", "Poland", 54.17, 14.73, 4, now - 7000},
        {314.0, 479, 958, 959, 200, "Penobscot", "United States", 44.45, -68.78, 64, now - 30},
        {320.0, 446, 892, 893, 200, "Wisconsin Pt.", "United States", 46.7, -92.0, 9, now - 3600},
        {322.0, 881, 881, 881, 100, "Cape Race", "Canada", 46.77, -53.18, 3, now - 90000},
    };
    for (const testsupport::StationRow &s : list)
        t.add(s);
    view.show();
    view.updateStationSummary();
    view.sortByColumn(4);
    // Between the two updates rows 4 and 1 gain one count each (Moriches 230 to 231, Sandy Hook 57
    // to 58) and row 4 is heard at now, so the second update sees changed values.
    t.table.setCount(4, 231);
    t.table.setCount(1, 58);
    t.setLastHeard(4, now);
    view.updateStationSummary();
    view.selectRow(6);

    // fromLocal8Bit reads argv in the platform's own encoding, so a path outside ASCII survives.
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!view.grab().save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
