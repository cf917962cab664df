// The columns of the table of results (kestrova --csv), in order: the
// analysis's number, its 26 answers in the order they are asked, then the
// four yearly results in the order DOMATH prints them. DOMATH records each
// finished analysis in this order.
#pragma once

#include <array>
#include <string_view>

namespace kestrova::worksheet {

inline constexpr std::array<std::string_view, 31> kResultsColumns{{
    "Analysis",
    "Miles per week",
    "Fuel price per gallon",
    "Fuel mileage",
    "Additional fuel tax per mile",
    "Maintenance per mile",
    "Tires per mile",
    "Workers comp. per mile",
    "Meals per week",
    "Co-driver pay per week",
    "Helper per week",
    "Lodging per week",
    "Misc. expense per week",
    "Tractor payment per month",
    "Tractor insurance per month",
    "Base plates and permits per year",
    "Hi-way use tax per year",
    "Misc. other per month",
    "Stop charges per week",
    "Loaded miles per week",
    "Empty miles per week",
    "Fuel surcharge per year",
    "Handling per 100 pounds",
    "Accessorials per week",
    "Loaded pay per mile",
    "Empty pay per mile",
    "Pounds of freight per week",
    "Total Fixed Expense",
    "Total Variable Expenses",
    "Total Revenue",
    "Net Pre-Tax Earnings",
}};

}  // namespace kestrova::worksheet
