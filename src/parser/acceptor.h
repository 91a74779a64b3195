// The acceptor evaluator: an acceptor body is a block evaluated as an expression in the
// notation's own style. Values evaluate to themselves, the word `tag-value` to the input, parens
// group, a function takes as many following expressions as its arity, and an infix operator takes
// the value on its left and the single value after it (operators bind tighter than function
// arguments and group left to right). The last expression's value is the result.
//
// Functions (refinements written as paths, e.g. copy/part):
//   text: copy (/part n), skip, find (/tail), split, trim (/all /head /tail), uppercase,
//         lowercase, replace (/all), length?, rejoin, join, form, reverse
//   series: first, second, third, last, pick
//   conversion and tests: to-integer, to-float, to-string, to-logic, none?, empty?, integer?,
//         string?
//   logic: if, either, all, any, not
//   operators: + - * / // = <> < > <= >= and or
// Positions count characters. There are no loops and nothing but the input is reachable;
// evaluation is bounded in depth and result size. Any error makes the acceptor yield nothing.
#pragma once

#include "store/value.h"

namespace lorvane {

// evaluate-acceptor-as-function: a text, integer, float or logic value, or none.
Value evaluate_acceptor_as_function(const Value& body, const Value& tag_value);

}  // namespace lorvane
