\name{rhox_sample}
\alias{rhox_sample}
\title{The sample a study draws first}
\description{
The first sample that \code{\link{rhox_run}} draws for a study: \code{n}
observations of \code{vars} variables from the multivariate normal
population. A run of one simulation (\code{sims = 1}) tests this sample: its
\code{last_sample} holds each pair's r and p, which \code{\link{cor.test}}
on these columns reproduces: r to rounding, p to about 1e-8. RHOX's p comes
from its significance test's own incomplete beta function, whose log-gamma
is good to about ten significant digits; \code{cor.test} uses \code{pt}.
}
\usage{
rhox_sample(vars = NULL, n = NULL, seed = NULL, rho = NULL, corr = NULL,
            mean = NULL, sd = NULL)
}
\arguments{
  \item{vars, n, seed, rho, corr, mean, sd}{as in \code{\link{rhox_run}}.}
}
\value{A numeric matrix with \code{n} rows and columns \code{V1} to
\code{Vvars}.}
\examples{
x <- rhox_sample(vars = 3, n = 40, seed = 5, corr = c("1-2" = 0.5))
cor.test(x[, 1], x[, 2])$p.value
rhox_run(vars = 3, n = 40, seed = 5, corr = c("1-2" = 0.5), sims = 1)$last_sample
}
