/*
 * Fetches the library's unidentified-station records into a block allocated once at kBlockBytes
 * and merges the number of records the library reports into the given list.
 */
#include "stations/UnidCollector.h"

#include "engine/BeaconCore.h"

void UnidCollector::getNewUnids(BeaconCore &core, Unids::UnidList &unids, const QList<qint64> &hideKeys)
{
    if (m_recordBlock.isNull())
        m_recordBlock = QByteArray(Unids::kBlockBytes, '\0');
    const int64_t n = core.get_unid_stations(m_recordBlock.data(), Unids::kMaxRecords);
    Unids::mergeRecords(reinterpret_cast<const unsigned char *>(m_recordBlock.constData()), m_recordBlock.size(), n,
                        unids, hideKeys);
}
