/*
 * Builds the UNO parsers that turn Excel formula text into tokens. One parser per notation is kept
 * in the WorkbookData passed in, so the first call for a notation pays for the set-up and later
 * calls return the same object.
 */
#include "platform/sheet/formula_parsers.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/AddressConvention.hpp>
#include <com/sun/star/sheet/FormulaLanguage.hpp>
#include <com/sun/star/sheet/FormulaMapGroup.hpp>
#include <com/sun/star/sheet/XFormulaOpCodeMapper.hpp>

namespace remit::sheet {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

css::uno::Reference<css::sheet::XFormulaParser> excelParser(WorkbookData &book, bool r1c1)
{
    auto &slot = r1c1 ? book.parserR1C1 : book.parserA1;
    // A filled slot returns before any call to the office is made.
    if (slot.is())
        return slot;
    Reference<css::lang::XMultiServiceFactory> factory(book.doc, UNO_QUERY_THROW);
    Reference<css::sheet::XFormulaOpCodeMapper> mapper(
        factory->createInstance("com.sun.star.sheet.FormulaOpCodeMapper"), UNO_QUERY_THROW);
    // The mapping pairs the English Excel function names with the office's opcodes. Without it the
    // parser would not be tied to those names.
    const auto map = mapper->getAvailableMappings(css::sheet::FormulaLanguage::XL_ENGLISH,
                                                  css::sheet::FormulaMapGroup::ALL_EXCEPT_SPECIAL);
    slot.set(factory->createInstance("com.sun.star.sheet.FormulaParser"), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> props(slot, UNO_QUERY_THROW);
    props->setPropertyValue("FormulaConvention",
                            Any(r1c1 ? css::sheet::AddressConvention::XL_R1C1 : css::sheet::AddressConvention::XL_A1));
    props->setPropertyValue("OpCodeMap", Any(map));
    return slot;
}

} // namespace remit::sheet
