# An interrupt stops a run: the interrupt condition, and no thread left.
test_that("an interrupt stops a run and leaves no thread", {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(dir.exists("/proc/self/task"))
  threads <- function() length(list.files("/proc/self/task"))
  before <- threads()
  # SIGINT to this process a moment after the run has started; the whole
  # run would take many minutes.
  system2("sh", c("-c", shQuote(sprintf("sleep 1; kill -INT %d", Sys.getpid()))), wait = FALSE)
  started <- Sys.time()
  got <- tryCatch(rhox_run(vars = 7, scope = "all", n = 2000, sims = 1e6, seed = 1),
                  interrupt = function(e) "interrupted")
  took <- as.numeric(difftime(Sys.time(), started, units = "secs"))
  expect_identical(got, "interrupted")
  expect_equal(threads(), before)
  expect_lt(took, 60)  # not a measure of speed: a deadlock guard
})
