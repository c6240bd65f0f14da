// The code hosts' marks, bundled with the page: nothing is fetched from the network to show them.
import githubImage from './images/github.svg';
import gitlabImage from './images/gitlab.svg';

// Icon names the component kit draws as images.
export const GITHUB_ICON = `img:${githubImage}`;
export const GITLAB_ICON = `img:${gitlabImage}`;
