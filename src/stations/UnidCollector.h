// UnidCollector: the exchange block through which one "UNID Stations" window
// fetches the library's unidentified-station records and merges them into
// the session's list.  Owned by that window: the block is allocated at its
// first fetch, reused (not cleared) at every later one, and released with
// the collector.  UI thread.
#pragma once

#include "stations/UnidRecords.h"

#include <QByteArray>
#include <QList>

class BeaconCore;

class UnidCollector {
public:
    // Fetches the library's records and merges them into `unids`.  A missing
    // library or function throws FunctionNotFoundException before anything is merged.
    void getNewUnids(BeaconCore &core, Unids::UnidList &unids, const QList<qint64> &hideKeys);

    bool hasBlock() const { return !m_recordBlock.isNull(); }

private:
    QByteArray m_recordBlock;
};
