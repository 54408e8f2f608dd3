// Address answers of any bytes: an answer read as an address is written into a sales row the way
// the address query writes it, and the list then survives a save and a load whole (no byte of an
// answer, a NUL from "\u0000" included, can cut the rows after it).

#include "fuzz_support.h"
#include "jobs/job_gate.h"
#include "jobs/job_list.h"
#include "list_file_oracle.h"
#include "model/order_columns.h"
#include "model/order_list.h"
#include "sales/address_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dropship;
    using namespace dropship::fuzz;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    RecipientAddress address;
    if (!readRecipientAddress(answer, address))
        return 0;

    OrderList sales(SalesColumn::Count);
    JobGate gate;
    JobList rows(sales, gate);
    const std::string_view before[] = {"1", "2026-01-01 10:00:00", "1234567890"};
    const std::string_view after[] = {"2", "2026-01-02 10:00:00", "2345678901"};
    const auto row = rows.appendRow(before);
    rows.appendRow(after);
    check(row.has_value() && rows.setCells(row->id, {{SalesColumn::Recipient, address.name},
                                                     {SalesColumn::Address, address.address},
                                                     {SalesColumn::Mobile, address.mobile}}),
          "the address could not be written");
    for (const int column : {SalesColumn::Recipient, SalesColumn::Address, SalesColumn::Mobile})
        check(sales.cell(0, column).find('\0') == std::string::npos, "a cell holds a NUL byte",
              sales.cell(0, column));
    checkSaveThenLoad(sales, scratchFolder() / "sales.txt");
    return 0;
}
