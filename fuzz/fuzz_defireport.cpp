// The deficiency report reader and its tree on arbitrary bytes: whatever a
// report holds (binary, cut off, another layout), reading it, building the
// tree in each order and spelling out its entries must not fail.
#include "CodePage1250.h"
#include "DefiReport.h"
#include "DefiTreeModel.h"
#include "TextFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        TextFile::splitLines(CodePage1250::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))));
    for (const bool duplicatesAreErrors : {false, true}) {
        TDefiReport report;
        report.Parse(lines, duplicatesAreErrors);
        TDefiTreeModel model;
        model.SetReport(&report);
        for (const TDefiSortOrder order : {TDefiSortOrder::BySource, TDefiSortOrder::ByLevel, TDefiSortOrder::ByRuleName}) {
            model.Build(order);
            for (int row = 0; row < model.rowCount(); ++row)
                (void)model.DescriptorOf(model.index(row, 0));
        }
        (void)report.Entries();
        (void)report.StatisticsTextOf(0);
    }
    return 0;
}
