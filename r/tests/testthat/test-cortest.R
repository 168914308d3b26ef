# The sample that a run of one simulation tests, given to cor.test: each
# pair's r and p agree with RHOX's for all three alternatives.
#
# r agrees to rounding (1e-12). p agrees to 5e-8, not to 1e-12: RHOX's p is
# its significance test's own incomplete beta, whose log-gamma is good to
# about ten significant digits (?rhox_sample), while cor.test's pt() is good to
# the last bits. Over 720 pairs of 40 studies the largest difference was 9e-9.
test_that("cor.test on the single sample gives RHOX's r and p", {
  study <- list(vars = 4, n = 25, seed = 77, corr = c("1-2" = 0.5, "2-3" = -0.3, "1-4" = 0.2))
  x <- do.call(rhox_sample, study)
  expect_equal(dim(x), c(25L, 4L))
  for (alternative in c("two.sided", "greater", "less")) {
    res <- do.call(rhox_run, c(study, list(scope = "all", sims = 1, alternative = alternative)))
    expect_equal(nrow(res$last_sample), 6L)
    for (k in seq_len(nrow(res$last_sample))) {
      ij <- as.integer(strsplit(res$last_sample$pair[k], "-")[[1]])
      ct <- cor.test(x[, ij[1]], x[, ij[2]], alternative = alternative)
      expect_lt(abs(unname(ct$estimate) - res$last_sample$r[k]), 1e-12)
      expect_lt(abs(ct$p.value - res$last_sample$p[k]), 5e-8)
    }
  }
})
