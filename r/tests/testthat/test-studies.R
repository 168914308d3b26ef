# rhox_run() and rhox_sweep() hold rhox-batch's values for the same options,
# numbers exactly.
report <- " --format json --details --procedures"

studies <- list(
  list(args = list(vars = 7, scope = "all", n = 28, sims = 2000, seed = 1, rho = 0.2, corr = c("1-2" = 0.3),
                   alternative = "greater"),
       batch = "--vars 7 --scope all -n 28 --sims 2000 --seed 1 --rho 0.2 --corr 1-2=0.3 --alternative greater"),
  list(args = list(vars = 3, sims = 3000, seed = -42, alpha = 0.01),
       batch = "--vars 3 --sims 3000 --seed -42 --alpha 0.01"),
  list(args = list(vars = 7, scope = "twenty", n = 10, rho = 0.5, sims = 1500, seed = 123),
       batch = "--vars 7 --scope twenty -n 10 --rho 0.5 --sims 1500 --seed 123"),
  list(args = list(vars = 4, scope = "all", n = 29, corr = c("1-2" = 0.9, "3-4" = -0.4), mean = c("2" = 100),
                   sd = c("3" = 15), sims = 2000, seed = 99),
       batch = "--vars 4 --scope all -n 29 --corr 1-2=0.9 --corr 3-4=-0.4 --mean 2=100 --sd 3=15 --sims 2000 --seed 99"),
  list(args = list(vars = 5, scope = "all", n = 50, rho = 0.2, sims = 1, seed = 2026),
       batch = "--vars 5 --scope all -n 50 --rho 0.2 --sims 1 --seed 2026"),
  list(args = list(vars = 6, scope = "all", n = 12, alpha = 0.9999, sims = 2000, seed = 8, alternative = "less"),
       batch = "--vars 6 --scope all -n 12 --alpha 0.9999 --sims 2000 --seed 8 --alternative less"),
  # Doubles pass as the same doubles; 1e5-style whole numbers as integers.
  list(args = list(vars = 3, scope = "all", rho = 0.1 + 0.2, alpha = 0.05 / 3, sims = 2e3, seed = 5),
       batch = "--vars 3 --scope all --rho 0.30000000000000004 --alpha 0.016666666666666666 --sims 2000 --seed 5")
)

test_that("a run holds rhox-batch's values", {
  for (s in studies) {
    expect_same_values(do.call(rhox_run, s$args), batch_json(paste0(s$batch, report)))
  }
})

test_that("pairs and procedures are data frames", {
  res <- do.call(rhox_run, studies[[1]]$args)
  expect_s3_class(res$pairs, "data.frame")
  expect_s3_class(res$procedures, "data.frame")
  expect_equal(res$pairs$pair, unlist(res$tested_pairs))
  expect_equal(res$procedures$procedure, c("none", "bonferroni", "sidak", "holm", "hochberg", "bh"))
  expect_true(all(c("alpha.count", "alpha.proportion", "bonferroni.count") %in% names(res$pairs)))
})

test_that("a run without the procedures", {
  got <- rhox_run(vars = 3, sims = 500, seed = 3, rho = 0.3, procedures = FALSE)
  expect_null(got$procedures)
  expect_same_values(got, batch_json("--vars 3 --sims 500 --seed 3 --rho 0.3 --format json --details"))
})

test_that("a sweep holds rhox-batch's values", {
  got <- rhox_sweep(n = seq(10, 60, 10), target = 0.8, vars = 3, scope = "all", rho = 0.3, sims = 400, seed = 4)
  expect_same_values(got, batch_json(paste0("--sweep n=10,20,30,40,50,60 --target 0.8 --vars 3 --scope all ",
                                            "--rho 0.3 --sims 400 --seed 4", report)))
  got <- rhox_sweep(n = "10:30:10", vars = 4, rho = -0.3, sims = 300, seed = 4, alternative = "less")
  expect_same_values(got, batch_json(paste0("--sweep n=10:30:10 --vars 4 --rho -0.3 --sims 300 --seed 4 ",
                                            "--alternative less", report)))
})

test_that("the version is the project's", {
  cmake <- file.path(dirname(batch_path()), "..", "CMakeLists.txt")
  skip_if_not(file.exists(cmake))
  version <- sub(".*project\\(RHOX VERSION ([0-9.]+).*", "\\1", paste(readLines(cmake), collapse = " "))
  expect_equal(as.character(utils::packageVersion("rhox")), version)
})
