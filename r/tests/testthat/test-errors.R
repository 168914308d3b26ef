# Invalid studies are errors with rhox-batch's message.
bad <- list(
  list(args = list(vars = 9), batch = "--vars 9"),
  list(args = list(scope = "some"), batch = "--scope some"),
  list(args = list(vars = 3, alpha = 2), batch = "--vars 3 --alpha 2"),
  list(args = list(vars = 3, n = 3), batch = "--vars 3 -n 3"),
  list(args = list(vars = 3, sims = 0), batch = "--vars 3 --sims 0"),
  list(args = list(vars = 3, corr = c("1-2" = 1.5)), batch = "--vars 3 --corr 1-2=1.5"),
  list(args = list(vars = 3, corr = c("1-5" = 0.3)), batch = "--vars 3 --corr 1-5=0.3"),
  list(args = list(seed = 1.5), batch = "--seed 1.5")
)

test_that("the messages are rhox-batch's", {
  for (b in bad) {
    out <- batch_output(b$batch)
    expect_equal(out$status, 2L)
    said <- sub("^rhox-batch: ", "", sub("\nTry 'rhox-batch --help'.$", "", out$text))
    err <- tryCatch(do.call(rhox_run, b$args), error = function(e) conditionMessage(e))
    expect_identical(err, said)
  }
})

test_that("wrong types are errors", {
  expect_error(rhox_run(rho = c(0.1, 0.2)), "rho takes a single number")
  expect_error(rhox_run(corr = 0.3), "corr takes named values")
  expect_error(rhox_run(alternative = "two-sided"), "should be one of")
  expect_error(rhox_sweep(n = list(1)), "n takes the sample sizes")
})
