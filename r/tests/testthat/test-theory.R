# The exact theory against values computed independently with mpmath to 40
# digits (the project's tools/make_exact_power_table.py), rounded to doubles.
known <- data.frame(
  n     = c(28, 50, 83, 84, 28, 29, 28, 100, 4, 28, 28, 28),
  rho   = c(0.3, 0.3, 0.3, 0.3, 0.5, 0.5, -0.3, 0.2, 0.2, 0.3, 0.3, -0.5),
  alpha = c(0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.01, 0.05, 0.05, 0.05, 0.9999),
  alternative = c(rep("two.sided", 9), "greater", "less", "greater"),
  power = c(0.347815923868061, 0.5721868172124374, 0.7955048810316865, 0.8003389534268696,
            0.7992409910087702, 0.8139420177817162, 0.347815923868061, 0.28150734058808186,
            0.05575980361532772, 0.47337340447339354, 0.0008095355444611965, 0.8560263599390348),
  stringsAsFactors = FALSE)

test_that("exact power equals the known values", {
  for (i in seq_len(nrow(known))) {
    k <- known[i, ]
    got <- rhox_exact_power(k$n, k$rho, k$alpha, alternative = k$alternative)
    expect_lt(abs(got - k$power), 1e-12 * k$power)
  }
  # Vectorised as R's arithmetic is.
  expect_equal(rhox_exact_power(c(83, 84), 0.3), known$power[3:4], tolerance = 1e-12)
  for (alternative in c("two.sided", "greater", "less"))
    expect_equal(rhox_exact_power(c(3, 28, 2000), 0, 0.05, alternative), rep(0.05, 3), tolerance = 1e-12)
})

test_that("the sample size is the smallest n that reaches the power", {
  expect_identical(rhox_sample_size(c(0.3, 0.5, -0.3), 0.8), c(84L, 29L, 84L))
  for (alternative in c("two.sided", "greater", "less")) {
    rho <- if (alternative == "less") -0.25 else 0.25
    n <- rhox_sample_size(rho, 0.9, 0.01, alternative)
    expect_gte(rhox_exact_power(n, rho, 0.01, alternative), 0.9)
    expect_lt(rhox_exact_power(n - 1, rho, 0.01, alternative), 0.9)
  }
  expect_identical(rhox_sample_size(0.05, 0.8), NA_integer_)
  expect_identical(rhox_sample_size(-0.3, 0.8, alternative = "greater"), NA_integer_)
  expect_identical(rhox_sample_size(0.3, 0.8, max_n = 50), NA_integer_)
})

test_that("pwr's approximate n is the exact n or one more", {
  skip_if_not_installed("pwr")
  # pwr.r.test uses Fisher's z with a small correction, which puts the power
  # a little low: its n, rounded up, is the exact n or one more. It gives
  # 84.07 (so 85) where the exact n is 84.
  expect_equal(ceiling(pwr::pwr.r.test(r = 0.3, power = 0.8)$n), 85)
  expect_identical(rhox_sample_size(0.3, 0.8), 84L)
  for (alternative in c("two.sided", "greater")) {
    for (r in c(0.1, 0.2, 0.3, 0.5, 0.7)) {
      for (power in c(0.5, 0.8, 0.9)) {
        approx <- ceiling(pwr::pwr.r.test(r = r, power = power, sig.level = 0.05, alternative = alternative)$n)
        exact <- rhox_sample_size(r, power, 0.05, alternative)
        expect_true((approx - exact) %in% c(0, 1), info = paste(alternative, r, power))
      }
    }
  }
})

test_that("bad arguments are errors", {
  expect_error(rhox_exact_power(2, 0.3), "n must be a whole number from 3 to 2000")
  expect_error(rhox_exact_power(28.5, 0.3), "n must be a whole number from 3 to 2000")
  expect_error(rhox_exact_power(28, 1), "rho must be above -1 and below 1")
  expect_error(rhox_exact_power(28, 0.3, 0), "alpha must be above 0 and below 1")
  expect_error(rhox_exact_power(28, 0.3, alternative = "two-sided"), "should be one of")
  expect_error(rhox_sample_size(0.3, 1), "power must be above 0 and below 1")
})
